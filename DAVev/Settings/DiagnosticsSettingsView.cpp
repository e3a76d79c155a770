#include "DAVev/Settings/DiagnosticsSettingsView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/LayoutReset.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Settings/SettingsButton.h"
#include "DAVev/Settings/SettingsCard.h"
#include "DAVev/Settings/SettingsPages.h"
#include "Platform/Runtime/Scheduler.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tavrix {

namespace {

QString text(const QString &key)
{
    return L10n::string(key);
}

QPixmap symbol(const QString &name, double size, const QColor &colour, double ratio)
{
    return QPixmap::fromImage(SymbolIcon::render(name, size, colour, ratio));
}

QPixmap dot(double side, const QColor &colour, double ratio)
{
    QPixmap pixmap((QSizeF(side, side) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, side, side));
    return pixmap;
}

// A symbol and a text side by side, in one font and colour.
QWidget *symbolLabel(const QString &icon, const QString &title, const QFont &font, const QColor &colour)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *glyph = new QLabel;
    const double size = QFontMetricsF(font).ascent();
    glyph->setPixmap(symbol(icon, size, colour, glyph->devicePixelRatioF()));
    row->addWidget(glyph);
    row->addWidget(new PanelLabel(title, font, colour), 1);
    return box;
}

// A section card with its heading; the caller fills the returned column.
QVBoxLayout *section(QVBoxLayout &content, const char *titleKey, const char *icon)
{
    auto *card = new SettingsCard(8, 10);
    card->content()->addWidget(
        symbolLabel(QString::fromLatin1(icon), text(QString::fromLatin1(titleKey)), PanelText::font(12, QFont::DemiBold), PanelInk::primary()));
    content.addWidget(card);
    return card->content();
}

void diagnosticRow(QVBoxLayout &section, const QString &title, const QString &value, const QString &name)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *titleLabel = new PanelLabel(title, PanelText::font(11.5, QFont::Normal), PanelInk::secondary());
    titleLabel->setFixedWidth(92);
    row->addWidget(titleLabel, 0, Qt::AlignTop);
    auto *valueLabel = new PanelLabel(value, PanelText::monospace(11.5, QFont::Normal), PanelInk::primary());
    valueLabel->setObjectName(name);
    valueLabel->setWordWrap(true);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(valueLabel, 1);
    section.addLayout(row);
}

} // namespace

DiagnosticsSettingsView::DiagnosticsSettingsView(DiagnosticsCenter &center, platform::Scheduler &scheduler, DiagnosticsExport::Chooser chooser,
                                                 QWidget *parent)
    : QWidget(parent), m_center(center), m_scheduler(scheduler), m_chooser(std::move(chooser)), m_toolbar(new QHBoxLayout),
      m_content(new QVBoxLayout)
{
    setObjectName(QStringLiteral("settings.page.diagnostics"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(SettingsPages::heading(text(QStringLiteral("settings.diagnostics.title")), text(QStringLiteral("settings.diagnostics.subtitle"))));

    m_toolbar->setSpacing(10);
    auto *refreshButton =
        new SettingsButton(QStringLiteral("arrow.clockwise"), text(QStringLiteral("common.refresh")), SettingsButton::Role::standard);
    refreshButton->setObjectName(QStringLiteral("diagnostics.refresh"));
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(true); });
    auto *exportButton = new SettingsButton(QStringLiteral("square.and.arrow.up"), text(QStringLiteral("settings.diagnostics.export")),
                                            SettingsButton::Role::prominent);
    exportButton->setObjectName(QStringLiteral("diagnostics.export"));
    exportButton->setDefault(true);
    connect(exportButton, &QPushButton::clicked, this, &DiagnosticsSettingsView::exportReport);
    m_toolbar->addWidget(refreshButton);
    m_toolbar->addWidget(exportButton);
    m_toolbar->addStretch();
    column->addLayout(m_toolbar);

    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(16);
    column->addLayout(m_content);
    column->addStretch();
    rebuildContent();
}

DiagnosticsSettingsView::~DiagnosticsSettingsView()
{
    stopFollowing();
}

void DiagnosticsSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
    refresh(true);
}

void DiagnosticsSettingsView::hideEvent(QHideEvent *event)
{
    stopFollowing();
    QWidget::hideEvent(event);
}

// Changes come in bursts (a panel that shows begins its interaction and registers monitors):
// one refresh per turn of the main queue serves the whole burst.
void DiagnosticsSettingsView::follow()
{
    if (m_subscription)
        return;
    m_subscription = connect(&m_center, &DiagnosticsCenter::revisionChanged, this, [this] {
        if (m_pendingRefresh.isValid() && !m_pendingRefresh.isCancelled())
            return;
        m_pendingRefresh = m_scheduler.post([this] {
            m_pendingRefresh = {};
            refresh(false);
        });
    });
}

void DiagnosticsSettingsView::stopFollowing()
{
    disconnect(m_subscription);
    m_subscription = {};
    m_pendingRefresh.cancel();
    m_pendingRefresh = {};
}

void DiagnosticsSettingsView::refresh(bool refreshPermissions)
{
    m_snapshot = m_center.snapshot(refreshPermissions);
    rebuildContent();
}

void DiagnosticsSettingsView::exportReport()
{
    const std::optional<DiagnosticsExport::Result> result = DiagnosticsExport::run(m_center, m_chooser, window());
    if (!result)
        return;
    m_exportResult = result;
    showBanner();
    refresh(false);
}

void DiagnosticsSettingsView::showBanner()
{
    const bool success = m_exportResult == DiagnosticsExport::Result::success;
    QWidget *banner = symbolLabel(success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                                  text(success ? QStringLiteral("settings.diagnostics.export.success") : QStringLiteral("settings.diagnostics.export.failure")),
                                  PanelText::font(11, QFont::Medium), success ? PanelInk::success() : PanelInk::warning());
    banner->setObjectName(QStringLiteral("diagnostics.banner"));
    banner->setProperty("success", success);
    if (m_banner) {
        delete m_toolbar->replaceWidget(m_banner, banner);
        LayoutReset::discardLater(*m_banner);
    } else {
        m_toolbar->insertWidget(2, banner);
    }
    m_banner = banner;
}

void DiagnosticsSettingsView::rebuildContent()
{
    LayoutReset::clear(*m_content);
    if (!m_snapshot) {
        auto *progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("diagnostics.progress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMinimumHeight(180);
        m_content->addWidget(progress);
        return;
    }
    addSystem(*section(*m_content, "settings.diagnostics.system", "desktopcomputer"), *m_snapshot);
    addHotkeys(*section(*m_content, "settings.diagnostics.hotkeys", "keyboard"), *m_snapshot);
    addPermissions(*section(*m_content, "settings.diagnostics.permissions", "lock.shield"), *m_snapshot);
    addInteractions(*section(*m_content, "settings.diagnostics.interactions", "rectangle.3.group"), *m_snapshot);
    addLogs(*section(*m_content, "settings.diagnostics.logs", "doc.text.magnifyingglass"), *m_snapshot);
}

QString DiagnosticsSettingsView::displaysText(const std::vector<DiagnosticDisplaySnapshot> &displays)
{
    if (displays.empty())
        return text(QStringLiteral("settings.diagnostics.displays.none"));
    QStringList items;
    for (const DiagnosticDisplaySnapshot &display : displays)
        items << QStringLiteral("%1×%2 @ %3×").arg(display.width).arg(display.height).arg(DiagnosticsCenter::displayScale(display.scale));
    return items.join(QStringLiteral(" · "));
}

QColor DiagnosticsSettingsView::hotkeyColour(HotkeyDiagnosticState state)
{
    switch (state) {
    case HotkeyDiagnosticState::starting:
        return PanelInk::secondary();
    case HotkeyDiagnosticState::waitingForPermission:
        return PanelInk::rgb(1.00, 0.84, 0.04);
    case HotkeyDiagnosticState::active:
        return PanelInk::success();
    case HotkeyDiagnosticState::recovering:
        return PanelInk::warning();
    case HotkeyDiagnosticState::stopped:
        return PanelInk::danger();
    }
    return PanelInk::secondary();
}

void DiagnosticsSettingsView::addSystem(QVBoxLayout &section, const DiagnosticSnapshot &snapshot)
{
    diagnosticRow(section, text(QStringLiteral("settings.diagnostics.version")), snapshot.appVersion + QStringLiteral(" (") + snapshot.appBuild + QLatin1Char(')'),
                  QStringLiteral("diagnostics.version"));
    diagnosticRow(section, QStringLiteral("Linux"), snapshot.operatingSystem, QStringLiteral("diagnostics.os"));
    diagnosticRow(section, text(QStringLiteral("settings.diagnostics.environment")),
                  QStringList{snapshot.architecture, snapshot.locale, snapshot.timeZone}.join(QStringLiteral(" · ")),
                  QStringLiteral("diagnostics.environment"));
    diagnosticRow(section, text(QStringLiteral("settings.diagnostics.displays")), displaysText(snapshot.displays), QStringLiteral("diagnostics.displays"));
}

void DiagnosticsSettingsView::addHotkeys(QVBoxLayout &section, const DiagnosticSnapshot &snapshot)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *light = new QLabel;
    light->setObjectName(QStringLiteral("diagnostics.hotkey.dot"));
    const QColor colour = hotkeyColour(snapshot.hotkeyState);
    light->setPixmap(dot(8, colour, light->devicePixelRatioF()));
    light->setProperty("colour", colour);
    row->addWidget(light);
    auto *state = new PanelLabel(text(QStringLiteral("settings.diagnostics.hotkey.") + rawValue(snapshot.hotkeyState)), PanelText::font(12, QFont::Medium),
                                 PanelInk::primary());
    state->setObjectName(QStringLiteral("diagnostics.hotkey"));
    row->addWidget(state);
    row->addStretch();
    section.addLayout(row);
}

void DiagnosticsSettingsView::addPermissions(QVBoxLayout &section, const DiagnosticSnapshot &snapshot)
{
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(12);
    int index = 0;
    for (const DiagnosticPermissionSnapshot &permission : snapshot.permissions) {
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("diagnostics.permission.") + permission.id);
        cell->setProperty("granted", permission.isGranted);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *mark = new QLabel;
        mark->setPixmap(permission.isGranted ? symbol(QStringLiteral("checkmark.circle.fill"), 12, PanelInk::success(), mark->devicePixelRatioF())
                                             : symbol(QStringLiteral("minus.circle.fill"), 12, PanelInk::secondary(), mark->devicePixelRatioF()));
        row->addWidget(mark);
        auto *title = new PanelLabel(text(QStringLiteral("perm.") + permission.id + QStringLiteral(".title")), PanelText::font(11.5, QFont::Normal),
                                     PanelInk::primary());
        title->setWordWrap(true);
        row->addWidget(title, 1);
        auto *status = new PanelLabel(text(permission.isGranted ? QStringLiteral("settings.diagnostics.granted") : QStringLiteral("settings.diagnostics.notGranted")),
                                      PanelText::font(10, QFont::Normal), PanelInk::secondary());
        status->setObjectName(QStringLiteral("diagnostics.permission.status"));
        row->addWidget(status);
        grid->addWidget(cell, index / 2, index % 2);
        ++index;
    }
    if (snapshot.permissions.empty())
        section.addWidget(new PanelLabel(text(QStringLiteral("settings.diagnostics.permissions.unavailable")), PanelText::font(12, QFont::Normal),
                                         PanelInk::secondary()));
    section.addLayout(grid);
}

void DiagnosticsSettingsView::addInteractions(QVBoxLayout &section, const DiagnosticSnapshot &snapshot)
{
    if (snapshot.interactions.empty()) {
        auto *none = symbolLabel(QStringLiteral("checkmark.circle"), text(QStringLiteral("settings.diagnostics.interactions.none")),
                                 PanelText::font(12, QFont::Normal), PanelInk::secondary());
        none->setObjectName(QStringLiteral("diagnostics.interactions.none"));
        section.addWidget(none);
        return;
    }
    for (const DiagnosticInteractionSnapshot &interaction : snapshot.interactions) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("diagnostics.interaction.") + interaction.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *light = new QLabel;
        light->setPixmap(dot(7, PanelInk::accent(), light->devicePixelRatioF()));
        line->addWidget(light, 0, Qt::AlignTop);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(new PanelLabel(interaction.id, PanelText::monospace(11.5, QFont::Medium), PanelInk::primary()));
        names->addWidget(new PanelLabel(interaction.phase, PanelText::font(10.5, QFont::Normal), PanelInk::secondary()));
        line->addLayout(names);
        line->addSpacing(8);
        line->addStretch();
        auto *resources = new PanelLabel(Lp(QStringLiteral("settings.diagnostics.resources"), interaction.resourceCount), PanelText::monospace(10, QFont::Normal),
                                         PanelInk::tertiary());
        resources->setObjectName(QStringLiteral("diagnostics.resources"));
        line->addWidget(resources, 0, Qt::AlignTop);
        section.addWidget(row);
    }
}

void DiagnosticsSettingsView::addLogs(QVBoxLayout &section, const DiagnosticSnapshot &snapshot)
{
    if (snapshot.recentLogs.isEmpty()) {
        auto *none = new PanelLabel(text(QStringLiteral("settings.diagnostics.logs.none")), PanelText::font(12, QFont::Normal), PanelInk::secondary());
        none->setObjectName(QStringLiteral("diagnostics.logs.none"));
        section.addWidget(none);
    } else {
        auto *lines = new QPlainTextEdit(snapshot.recentLogs.mid(std::max<qsizetype>(0, snapshot.recentLogs.size() - shownLogLines)).join(QLatin1Char('\n')));
        lines->setObjectName(QStringLiteral("diagnostics.logs"));
        lines->setReadOnly(true);
        lines->setFont(PanelText::monospace(10.5, QFont::Normal));
        lines->setMinimumHeight(96);
        lines->setMaximumHeight(180);
        lines->setFrameShape(QFrame::NoFrame);
        lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        section.addWidget(lines);
    }
    auto *privacy = new PanelLabel(text(QStringLiteral("settings.diagnostics.privacy")), PanelText::font(10.5, QFont::Normal), PanelInk::tertiary());
    privacy->setObjectName(QStringLiteral("diagnostics.privacy"));
    privacy->setWordWrap(true);
    section.addWidget(privacy);
}

} // namespace tavrix
