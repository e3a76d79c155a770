#include "DAVev/Panel/PanelPlainButton.h"

#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PointingCursor.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

PanelPlainButton::PanelPlainButton(QWidget *content, std::function<void()> action, std::optional<Fill> fill, QWidget *parent)
    : QAbstractButton(parent), m_content(content), m_fill(std::move(fill))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A button's roles would turn every label inside into button text; the content keeps its own colours.
    content->setBackgroundRole(QPalette::Window);
    content->setForegroundRole(QPalette::WindowText);
    new PointingCursor(*this);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void PanelPlainButton::setFill(std::optional<Fill> fill)
{
    m_fill = std::move(fill);
    update();
}

QSize PanelPlainButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize PanelPlainButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void PanelPlainButton::paintEvent(QPaintEvent *)
{
    if (!m_fill)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), m_fill->radius), m_fill->colour);
    if (m_fill->border.alpha() > 0)
        PanelShape::strokeInside(painter, rect(), m_fill->radius, m_fill->border);
}

} // namespace tavrix
