#include "DAVev/Screenshot/LongCaptureBar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/BarCapsule.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tavrix {

namespace {

QLabel *label(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *out = new QLabel(text, parent);
    out->setFont(PanelText::font(13, QFont::Normal));
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, colour);
    out->setPalette(palette);
    return out;
}

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedSize(1, 18); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), PanelInk::hairline()); }
};

} // namespace

LongCaptureBar::LongCaptureBar(std::function<void()> onDone, std::function<void()> onCancel,
                               platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->setSizeConstraint(QLayout::SetFixedSize);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(QPixmap::fromImage(
        SymbolIcon::render(QStringLiteral("scroll"), 16, PanelInk::secondary(), devicePixelRatioF())));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(label(L10n::string(QStringLiteral("longcap.hint")), PanelInk::primary(), this), 0, Qt::AlignVCenter);
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
    auto *cancelText = label(L10n::string(QStringLiteral("common.cancel")), PanelInk::primary(), this);
    cancelText->setContentsMargins(12, 4, 12, 4);
    m_cancel = new PanelPlainButton(cancelText, std::move(onCancel), PanelPlainButton::Fill{PanelInk::surfaceHover(), 8}, this);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    m_done = new PanelPrimaryButton(L10n::string(QStringLiteral("common.done")), std::nullopt, PanelInk::accent(),
                                    PanelInk::primary(), std::move(onDone), scheduler, this);
    row->addWidget(m_done, 0, Qt::AlignVCenter);
}

void LongCaptureBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BarCapsule::paint(painter, rect());
}

} // namespace tavrix
