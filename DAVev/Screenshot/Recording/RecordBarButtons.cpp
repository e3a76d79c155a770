#include "DAVev/Screenshot/Recording/RecordBarButtons.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QLabel>

namespace tavrix::RecordBarButtons {

namespace {

PanelPlainButton *platedButton(QLabel *face, std::function<void()> action, QWidget *parent, const QColor &fill = PanelInk::surfaceHover())
{
    face->setContentsMargins(12, 5, 12, 5);
    auto *out = new PanelPlainButton(face, std::move(action), PanelPlainButton::Fill{fill, 8}, parent);
    out->setFocusPolicy(Qt::NoFocus);
    return out;
}

QLabel *titleFace(const QString &title)
{
    auto *face = new QLabel(title);
    face->setFont(PanelText::font(13, QFont::Medium));
    QPalette palette = face->palette();
    palette.setColor(QPalette::WindowText, PanelInk::primary());
    face->setPalette(palette);
    return face;
}

} // namespace

PanelPlainButton *plain(const QString &title, std::function<void()> action, QWidget *parent)
{
    auto *out = platedButton(titleFace(title), std::move(action), parent);
    out->setAccessibleName(title);
    return out;
}

PanelPlainButton *prominent(const QString &title, const QColor &fill, std::function<void()> action, QWidget *parent)
{
    auto *out = platedButton(titleFace(title), std::move(action), parent, fill);
    out->setAccessibleName(title);
    return out;
}

PanelPlainButton *symbol(const QString &symbol, std::function<void()> action, QWidget *parent)
{
    auto *out = platedButton(new QLabel, std::move(action), parent);
    showSymbol(*out, symbol);
    return out;
}

void showSymbol(PanelPlainButton &button, const QString &symbol)
{
    auto *face = static_cast<QLabel *>(button.content());
    face->setPixmap(QPixmap::fromImage(SymbolIcon::render(symbol, symbolSize, PanelInk::primary(), button.devicePixelRatioF())));
}

} // namespace tavrix::RecordBarButtons
