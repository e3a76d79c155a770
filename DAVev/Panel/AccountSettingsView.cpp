#include "DAVev/Panel/AccountSettingsView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Help/SettingsSection.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"

#include <QVBoxLayout>

namespace tavrix {

AccountSettingsView::AccountSettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.page.account"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new PanelLabel(settings_section::title(SettingsSection::account), PanelText::font(16, QFont::DemiBold), PanelInk::primary()));
    auto *line = new PanelLabel(L10n::string(QStringLiteral("settings.account.unavailable")), PanelText::font(13, QFont::Normal),
                                PanelInk::secondary());
    line->setWordWrap(true);
    column->addWidget(line);
    column->addStretch();
}

} // namespace tavrix
