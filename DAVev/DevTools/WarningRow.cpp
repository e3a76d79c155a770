#include "DAVev/DevTools/WarningRow.h"

#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPixmap>

namespace tavrix::devtools {

QColor WarningRow::orange(double opacity)
{
    return QColor::fromRgbF(1.0f, 0.584f, 0.0f, float(opacity));
}

WarningRow::WarningRow(Look look, QWidget *parent) : QWidget(parent), m_look(std::move(look))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(QPixmap::fromImage(SymbolIcon::render(m_look.symbol, m_look.size, orange(), devicePixelRatioF())));
    row->addWidget(symbol, 0, Qt::AlignTop);
    const QFont font = PanelText::font(m_look.size, QFont::Normal);
    m_text = new PanelLabel({}, font, orange(m_look.textOpacity), this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    if (m_look.maxLines > 0)
        m_text->setMaximumHeight(int(std::ceil(QFontMetricsF(font).lineSpacing() * m_look.maxLines)));
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_text, 1);
    hide();
}

void WarningRow::setMessage(const std::optional<QString> &message)
{
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

std::optional<QString> WarningRow::message() const
{
    if (isHidden())
        return std::nullopt;
    return m_text->text();
}

} // namespace tavrix::devtools
