#include "DAVev/Authenticator/AuthField.h"

#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/ToolField.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

AuthField::AuthField(const QString &placeholder, bool mono, QWidget *parent) : QLineEdit(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFrame(false);
    setFont(mono ? PanelText::monospace(12.5) : PanelText::font(12.5, QFont::Normal));
    setPlaceholderText(placeholder);
    setTextMargins(int(horizontalPadding), 0, int(horizontalPadding), 0);
    ToolField::applyInk(*this);
    LineFieldBound::apply(*this);
}

QSize AuthField::sizeHint() const
{
    return {QLineEdit::sizeHint().width(), int(std::ceil(QFontMetricsF(font()).height() + 2 * verticalPadding))};
}

bool AuthField::blankOfSpacesAndTabs(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

void AuthField::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), radius), PanelInk::white(0.08));
    }
    QLineEdit::paintEvent(event);
}

} // namespace tavrix
