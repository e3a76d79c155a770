#include "DAVev/Panel/MenuButton.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace tavrix {

MenuButton::MenuButton(QStringList items, int current, std::function<void(int)> onChoose, Look look, QWidget *parent)
    : QAbstractButton(parent), m_items(std::move(items)), m_current(current), m_onChoose(std::move(onChoose)), m_look(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(look.fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    new PointingCursor(*this);
    connect(this, &QAbstractButton::clicked, this, &MenuButton::popUp);
}

void MenuButton::setCurrent(int index)
{
    m_current = index;
    updateGeometry();
    update();
}

void MenuButton::setItems(QStringList items, int current)
{
    m_items = std::move(items);
    setCurrent(current);
}

std::unique_ptr<QMenu> MenuButton::makeMenu()
{
    std::unique_ptr<QMenu> menu = std::make_unique<PanelMenu>();
    for (int i = 0; i < m_items.size(); ++i) {
        QAction *action = menu->addAction(m_items.at(i));
        action->setCheckable(true);
        action->setChecked(i == m_current);
        connect(action, &QAction::triggered, this, [self = QPointer(this), i] {
            if (self && self->m_onChoose)
                self->m_onChoose(i);
        });
    }
    return menu;
}

void MenuButton::popUp()
{
    QMenu *menu = makeMenu().release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize MenuButton::sizeHint() const
{
    const QFontMetricsF metrics(PanelText::font(m_look.fontSize, m_look.weight));
    const double label = metrics.horizontalAdvance(m_items.value(m_current));
    return QSizeF(std::ceil(label + m_look.gap + m_look.chevronSize + 2 * m_look.horizontalPadding),
                  std::ceil(metrics.height() + 2 * m_look.verticalPadding))
        .toSize();
}

void MenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), m_look.radius), PanelInk::surface());
    const QFont font = PanelText::font(m_look.fontSize, m_look.weight);
    painter.setFont(font);
    painter.setPen(PanelInk::primary());
    const QString label = m_items.value(m_current);
    const QRectF inner = QRectF(rect()).adjusted(m_look.horizontalPadding, 0, -m_look.horizontalPadding, 0);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, label);
    const double chevronX = m_look.fillsWidth ? inner.right() - m_look.chevronSize
                                              : inner.left() + QFontMetricsF(font).horizontalAdvance(label) + m_look.gap;
    const QImage chevron = SymbolIcon::render(QStringLiteral("chevron.up.chevron.down"), m_look.chevronSize, PanelInk::tertiary(),
                                              devicePixelRatioF());
    painter.drawImage(QPointF(chevronX, (height() - m_look.chevronSize) / 2), chevron);
}

} // namespace tavrix
