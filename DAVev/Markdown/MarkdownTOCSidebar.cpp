#include "DAVev/Markdown/MarkdownTOCSidebar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MDHeadingList.h"
#include "DAVev/Markdown/MarkdownModel.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelText.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

MarkdownTOCSidebar::MarkdownTOCSidebar(MarkdownModel &model, MDLineChannel &scroll, MDEditingBridge &bridge, QWidget *parent)
    : QWidget(parent)
{
    setMinimumWidth(narrowest);
    setMaximumWidth(widest);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *title = new PanelLabel(L(QStringLiteral("md.toc")), PanelText::font(11, QFont::DemiBold), PanelInk::secondary());
    title->setContentsMargins(12, 9, 12, 9);
    m_list = new MDHeadingList(MDHeadingRow::Place::sidebar, scroll, [&bridge](const MDHeading &heading) { bridge.jump(heading.location); });
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(title);
    stack->addWidget(PanelRule::horizontal(PanelInk::hairline()));
    stack->addWidget(m_list, 1);
    connect(&model, &MarkdownModel::renderTextChanged, this, &MarkdownTOCSidebar::rescan);
    m_scanned = model.renderText();
    m_list->setHeadings(mdParseHeadings(m_scanned));
}

QSize MarkdownTOCSidebar::sizeHint() const
{
    return {ideal, QWidget::sizeHint().height()};
}

void MarkdownTOCSidebar::rescan(const QString &renderText)
{
    if (renderText == m_scanned)
        return;
    m_scanned = renderText;
    m_list->setHeadings(mdParseHeadings(renderText));
}

// The same grey in a light and a dark desktop.
void MarkdownTOCSidebar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f));
}

} // namespace tavrix
