#include "DAVev/Authenticator/AuthSettingsLook.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

PanelLabel *AuthSettingsLook::sectionTitle(const QString &key)
{
    QFont font = PanelText::section();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return new PanelLabel(L(key).toUpper(), font, PanelInk::tertiary());
}

QWidget *AuthSettingsLook::section(QWidget *title, QVBoxLayout *&stack)
{
    auto *box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(title);
    return box;
}

PaintedButton *AuthSettingsLook::rowButton(const QString &title, const QString &symbol, const QColor &ink, bool leading,
                                           std::function<void()> action)
{
    const QFont font = PanelText::font(12.5, QFont::Medium);
    auto *button = new PaintedButton(
        QSize(200, int(std::ceil(QFontMetricsF(font).height() + 16))),
        [symbol, ink, leading, font](QPainter &painter, const QRectF &area, const QString &text) {
            PanelShape::paintSurface(painter, area, 10, PanelInk::surface(), PanelInk::hairline());
            const QWidget *owner = dynamic_cast<const QWidget *>(painter.device());
            painter.setOpacity(owner && !owner->isEnabled() ? 0.5 : 1);
            const double icon = 12;
            const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
            double x = leading ? area.left() + 10 : area.center().x() - (icon + 8 + textWidth) / 2;
            painter.drawImage(QRectF(x + (leading ? 2 : 0), area.center().y() - icon / 2, icon, icon),
                              SymbolIcon::render(symbol, icon, ink, painter.device()->devicePixelRatioF()));
            x += (leading ? 16 : icon) + 8;
            painter.setFont(font);
            painter.setPen(ink);
            painter.drawText(QRectF(x, area.top(), area.right() - x - 10, area.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        },
        std::move(action));
    button->setText(title);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

PaintedButton *AuthSettingsLook::accentButton(const QString &title, double fontSize, std::function<void()> action)
{
    const QFont font = PanelText::font(fontSize, QFont::DemiBold);
    auto *button = new PaintedButton(
        QSize(120, int(std::ceil(QFontMetricsF(font).height() + 16))),
        [font](QPainter &painter, const QRectF &area, const QString &text) {
            const QWidget *owner = dynamic_cast<const QWidget *>(painter.device());
            painter.setOpacity(owner && !owner->isEnabled() ? 0.5 : 1);
            painter.fillPath(PanelShape::continuousRect(area, 7), PanelInk::accent());
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(area, Qt::AlignCenter, text);
        },
        std::move(action));
    button->setText(title);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace tavrix
