#include "DAVev/Translate/TranslatePanelView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelIconButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelSurface.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavrix {

TranslatePanelView::TranslatePanelView(platform::Scheduler &scheduler, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader(scheduler, std::move(onClose)));
    column->addWidget(PanelRule::horizontal(PanelInk::hairline()));
    column->addWidget(makeBody(), 1);
}

QWidget *TranslatePanelView::makeHeader(platform::Scheduler &scheduler, std::function<void()> onClose)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *symbol = new QLabel;
    symbol->setPixmap(QPixmap::fromImage(
        SymbolIcon::render(QStringLiteral("character.bubble"), 15, PanelInk::secondary(), devicePixelRatioF())));
    row->addWidget(symbol);
    row->addWidget(new PanelLabel(L("translate.title"), PanelText::font(15, QFont::DemiBold), PanelInk::primary()));
    row->addStretch(1);
    row->addWidget(new PanelIconButton(QStringLiteral("xmark.circle.fill"), PanelInk::tertiary(), false, std::move(onClose),
                                       scheduler));
    return header;
}

QWidget *TranslatePanelView::makeBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(new PanelLabel(L("translate.source"), PanelText::font(11, QFont::Normal), PanelInk::tertiary()));
    auto *surface = new PanelSurface({PanelInk::surface()}, 10);
    auto *inset = new QVBoxLayout(surface);
    inset->setContentsMargins(6, 6, 6, 6);
    m_source = new QPlainTextEdit;
    m_source->setReadOnly(true);
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_source->setFont(PanelText::font(13, QFont::Normal));
    m_source->setFrameShape(QFrame::NoFrame);
    m_source->setAttribute(Qt::WA_TranslucentBackground);
    m_source->viewport()->setAutoFillBackground(false);
    ToolField::applyInk(*m_source);
    inset->addWidget(m_source);
    column->addWidget(surface, 1);
    return body;
}

void TranslatePanelView::setText(const QString &text)
{
    m_source->setPlainText(text);
}

} // namespace tavrix
