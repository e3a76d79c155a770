#include "DAVev/Settings/SettingsView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Help/SettingsNavigation.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/LayoutReset.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Settings/AccountSettingsView.h"
#include "DAVev/Settings/DiagnosticsSettingsView.h"
#include "DAVev/Settings/HelpSettingsView.h"
#include "DAVev/Settings/SettingsPages.h"
#include "DAVev/Settings/SettingsSidebarRow.h"
#include "Platform/Desktop/DesktopSettings.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// The window's own backdrop: X11 has no blur, so a dark fill carries the tint.
const QColor backdrop(0x1c, 0x1d, 0x22);

QString text(const char *key)
{
    return L10n::string(QString::fromLatin1(key));
}

} // namespace

SettingsView::SettingsView(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_shown(m_inputs.navigation.section()), m_sidebar(new QVBoxLayout),
      m_detail(new QVBoxLayout)
{
    setPalette(PanelInk::darkPalette());
    setAutoFillBackground(false);
    setMinimumSize(minimumSize);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *sidebar = new QWidget(this);
    sidebar->setFixedWidth(sidebarWidth);
    sidebar->setLayout(m_sidebar);
    m_sidebar->setContentsMargins(10, 30, 10, 10);
    m_sidebar->setSpacing(4);
    row->addWidget(sidebar);
    auto *divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, PanelInk::white(0.12 * 0.5));
    divider->setPalette(line);
    row->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    auto *detail = new QWidget;
    detail->setLayout(m_detail);
    m_detail->setContentsMargins(22, 30, 22, 22);
    scroll->setWidget(detail);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    detail->setAutoFillBackground(false);
    row->addWidget(scroll, 1);

    buildSidebar();
    connect(&m_inputs.navigation, &SettingsNavigation::sectionChanged, this, &SettingsView::showSection);
    connect(&m_inputs.localization, &LocalizationManager::languageChanged, this, &SettingsView::retranslate);
    showSection(m_shown);
}

void SettingsView::buildSidebar()
{
    LayoutReset::clear(*m_sidebar);
    m_rows.clear();
    auto *heading = new PanelLabel(text("settings.title"), PanelText::font(12, QFont::DemiBold), PanelInk::secondary());
    heading->setContentsMargins(10, 0, 10, 6);
    m_sidebar->addWidget(heading);
    for (const SettingsSection section : settings_section::allCases()) {
        auto *row = new SettingsSidebarRow(section, settings_section::title(section), section == m_shown,
                                           [this, section] { m_inputs.navigation.setSection(section); }, m_inputs.scheduler);
        m_sidebar->addWidget(row);
        m_rows << row;
    }
    m_sidebar->addStretch();
}

void SettingsView::showSection(SettingsSection section)
{
    m_shown = section;
    for (SettingsSidebarRow *row : std::as_const(m_rows))
        row->setSelected(row->section() == section);
    if (m_page) {
        m_detail->removeWidget(m_page);
        LayoutReset::discardLater(*m_page);
    }
    m_page = buildPage(section);
    m_detail->addWidget(m_page);
    m_page->show();
}

void SettingsView::retranslate()
{
    buildSidebar();
    showSection(m_shown);
}

QWidget *SettingsView::buildPage(SettingsSection section)
{
    switch (section) {
    case SettingsSection::account:
        return new AccountSettingsView(m_inputs.account, m_inputs.authenticator, m_inputs.scheduler, platform::DesktopSettings::reduceMotion());
    case SettingsSection::diagnostics:
        return new DiagnosticsSettingsView(m_inputs.diagnostics, m_inputs.scheduler, m_inputs.chooseExportTarget);
    case SettingsSection::help:
        return new HelpSettingsView(m_inputs.session.store(LauncherModifier::leftOption), m_inputs.session.store(LauncherModifier::rightOption),
                                    m_inputs.hotkeyPrefs, m_inputs.localization);
    default:
        return SettingsPages::build(section, m_inputs, [this] { confirmClearClipboard(); });
    }
}

void SettingsView::confirmClearClipboard()
{
    if (!m_inputs.clipboard || m_clearDialog)
        return;
    auto *dialog = new QMessageBox(QMessageBox::Warning, QString(), text("settings.privacy.clear.confirm"), QMessageBox::NoButton, window());
    dialog->setPalette(PanelInk::darkPalette());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *clear = dialog->addButton(text("settings.privacy.clear.button"), QMessageBox::DestructiveRole);
    dialog->addButton(text("common.cancel"), QMessageBox::RejectRole);
    ClipboardController *clipboard = m_inputs.clipboard;
    const QPointer<QPushButton> confirm(clear);
    connect(dialog, &QMessageBox::finished, this, [dialog, confirm, clipboard] {
        if (confirm && dialog->clickedButton() == confirm)
            clipboard->store().clearUnpinned();
    });
    m_clearDialog = dialog;
    dialog->open();
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backdrop);
    painter.fillRect(rect(), PanelInk::rgb(0.10, 0.13, 0.26, 0.36));
    painter.fillRect(QRect(0, 0, sidebarWidth, height()), PanelInk::white(0.06));
}

} // namespace tavrix
