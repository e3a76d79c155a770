#include "DAVev/Panel/PanelEmptyState.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"

#include <QVBoxLayout>

namespace tavrix {

PanelEmptyState::PanelEmptyState(Content content, platform::Scheduler &scheduler, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(11);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addWidget(new SymbolBadge(content.icon, {54, 30, PanelInk::tertiary(), PanelInk::surface(), PanelInk::hairline()}), 0, Qt::AlignHCenter);

    auto *title = new PanelLabel(content.title, PanelText::title(), PanelInk::withOpacity(PanelInk::primary(), 0.9));
    title->setAlignment(Qt::AlignHCenter);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);

    if (content.message) {
        auto *message = new PanelLabel(*content.message, PanelText::label(), PanelInk::tertiary());
        message->setObjectName(QStringLiteral("message"));
        message->setAlignment(Qt::AlignHCenter);
        message->setWordWrap(true);
        message->setContentsMargins(28, 0, 28, 0);
        column->addWidget(message);
    }

    if (content.actionTitle && content.action) {
        m_button = new PanelPrimaryButton(*content.actionTitle, content.actionIcon, PanelInk::accent(), Qt::white, content.action, scheduler);
        column->addSpacing(3);
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    column->addStretch();
}

} // namespace tavrix
