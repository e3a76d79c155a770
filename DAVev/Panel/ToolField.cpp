#include "DAVev/Panel/ToolField.h"

#include "DAVev/Panel/FieldPalette.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix {

ToolField::ToolField(const QString &placeholder, Look look, QWidget *parent) : QLineEdit(parent), m_look(std::move(look))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFrame(false);
    setFont(m_look.font);
    setPlaceholderText(placeholder);
    setTextMargins(qRound(m_look.horizontalPadding), 0, qRound(m_look.horizontalPadding), 0);
    applyInk(*this);
    LineFieldBound::apply(*this);
}


void ToolField::applyInk(QWidget &widget)
{
    FieldPalette::apply(widget, PanelInk::primary(), PanelInk::quaternary());
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Highlight, PanelInk::accentDim());
    palette.setColor(QPalette::HighlightedText, PanelInk::primary());
    widget.setPalette(palette);
}

QSize ToolField::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font);
    return {QLineEdit::sizeHint().width(), int(std::ceil(metrics.height() + 2 * m_look.verticalPadding))};
}

void ToolField::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), m_look.radius), PanelInk::surface());
    }
    QLineEdit::paintEvent(event);
}

} // namespace tavrix
