#include "DAVev/Panel/SettingsView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Help/SettingsNavigation.h"
#include "DAVev/Panel/PanelText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrix {

SettingsView::SettingsView(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_shown(m_inputs.navigation.section()), m_sidebar(new QListWidget(this)),
      m_pageTitle(new QLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_sidebar->setFixedWidth(200);
    for (SettingsSection section : settings_section::allCases())
        m_sidebar->addItem(settings_section::title(section));
    row->addWidget(m_sidebar);

    auto *page = new QVBoxLayout;
    page->setContentsMargins(24, 24, 24, 24);
    m_pageTitle->setFont(PanelText::font(20, QFont::DemiBold));
    auto *pending = new QLabel(L10n::string(QStringLiteral("settings.pending")), this);
    pending->setWordWrap(true);
    page->addWidget(m_pageTitle);
    page->addWidget(pending);
    page->addStretch();
    row->addLayout(page, 1);

    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int index) {
        const QList<SettingsSection> sections = settings_section::allCases();
        if (index >= 0 && index < sections.size())
            m_inputs.navigation.setSection(sections[index]);
    });
    connect(&m_inputs.navigation, &SettingsNavigation::sectionChanged, this, &SettingsView::showSection);
    showSection(m_shown);
}

void SettingsView::showSection(SettingsSection section)
{
    m_shown = section;
    const QSignalBlocker quiet(m_sidebar);
    m_sidebar->setCurrentRow(int(settings_section::allCases().indexOf(section)));
    m_pageTitle->setText(settings_section::title(section));
}

} // namespace tavrix
