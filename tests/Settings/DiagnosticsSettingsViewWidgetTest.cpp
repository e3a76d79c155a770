#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Settings/DiagnosticsSettingsView.h"
#include "DAVev/Settings/SettingsButton.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;
using tavrix::test::TestHome;

namespace {

// The button alone, over nothing: what it paints itself.
QImage paintedAlone(QWidget &button)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct Fixture {
    int permissionProbes = 0;
    std::vector<DiagnosticDisplaySnapshot> displays{{"display-1", 1512, 982, 2.0}};
    QStringList logs;
    std::vector<DiagnosticPermissionSnapshot> permissions{{"location", true}, {"microphone", false}, {"camera", false},
                                                          {"accessibility", true}, {"screenRecording", true}, {"fullDiskAccess", true}};
    ManualScheduler scheduler;
    DiagnosticsCenter center{sources()};
    std::optional<DiagnosticsExport::Choice> target;
    int chooserCalls = 0;
    DiagnosticsSettingsView view{center, scheduler, [this](const QString &, const QString &, QWidget *) {
                                     ++chooserCalls;
                                     return target;
                                 }};

    DiagnosticsCenter::Sources sources()
    {
        DiagnosticsCenter::Sources s = DiagnosticsCenter::systemSources();
        s.permissions = [this] {
            ++permissionProbes;
            return permissions;
        };
        s.displays = [this] { return displays; };
        s.recentLogs = [this](int) { return logs; };
        return s;
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return view.findChild<T *>(name);
    }

    QString text(const QString &name) const
    {
        const auto *label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }

    void show()
    {
        view.setPalette(PanelInk::darkPalette());
        view.setAutoFillBackground(true);
        view.resize(640, 900);
        view.show();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(DiagnosticsSettingsView, ProgressUntilTheFirstSnapshotWhichProbesPermissions)
{
    Fixture f;
    EXPECT_NE(f.find<QProgressBar>("diagnostics.progress"), nullptr);
    EXPECT_EQ(f.permissionProbes, 0);
    f.show();
    EXPECT_EQ(f.find<QProgressBar>("diagnostics.progress"), nullptr);
    EXPECT_EQ(f.permissionProbes, 1);
    EXPECT_EQ(f.text("diagnostics.os"), DiagnosticsCenter::systemSources().operatingSystem());
    Snapshot::of(f.view, "diagnostics-page");
}

TEST(DiagnosticsSettingsView, PermissionsAreProbedByRefreshAndExportButNotByChanges)
{
    Fixture f;
    f.show();
    for (int i = 0; i < 3; ++i)
        f.center.beginInteraction(QStringLiteral("panel.x%1").arg(i), "visible");
    f.scheduler.runPending();
    EXPECT_EQ(f.permissionProbes, 1);
    f.find<QPushButton>("diagnostics.refresh")->click();
    EXPECT_EQ(f.permissionProbes, 2);
    f.find<QPushButton>("diagnostics.export")->click();
    EXPECT_EQ(f.permissionProbes, 3);
    EXPECT_EQ(f.chooserCalls, 1);
}

TEST(DiagnosticsSettingsView, ItsButtonsAreDrawnInThePanelsInkWithExportAsThePrimary)
{
    Fixture f;
    f.show();
    const QList<QPushButton *> buttons = f.view.findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 2);
    for (QPushButton *button : buttons)
        EXPECT_NE(qobject_cast<SettingsButton *>(button), nullptr) << button->objectName().toStdString() << " is drawn by the widget style";
    auto *refresh = f.find<SettingsButton>("diagnostics.refresh");
    auto *exportButton = f.find<SettingsButton>("diagnostics.export");
    ASSERT_TRUE(refresh && exportButton);
    EXPECT_EQ(refresh->role(), SettingsButton::Role::standard);
    EXPECT_EQ(exportButton->role(), SettingsButton::Role::prominent);
    Snapshot::of(f.view, "settings-diagnostics");
    const QImage quiet = paintedAlone(*refresh);
    const QImage primary = paintedAlone(*exportButton);
    EXPECT_LT(quiet.pixelColor(4, quiet.height() / 2).alpha(), 60) << "a quiet card over the page";
    const QColor accent = primary.pixelColor(4, primary.height() / 2);
    EXPECT_GT(accent.blue(), accent.red() + 40) << "the accent fill";
}

TEST(DiagnosticsSettingsView, DisplaysReadAsSizesAndScales)
{
    EXPECT_EQ(DiagnosticsSettingsView::displaysText({{"display-1", 1512, 982, 2.0}, {"display-2", 1920, 1080, 1.0}}),
              QStringLiteral("1512×982 @ 2.0× · 1920×1080 @ 1.0×"));
    EXPECT_EQ(DiagnosticsSettingsView::displaysText({}), L10n::string("settings.diagnostics.displays.none"));
    Fixture f;
    f.displays.clear();
    f.show();
    EXPECT_EQ(f.text("diagnostics.displays"), L10n::string("settings.diagnostics.displays.none"));
}

TEST(DiagnosticsSettingsView, TheLastTwentyLogLinesOrTheEmptyNoteAndAlwaysThePrivacyNote)
{
    for (const int count : {25, 0}) {
        SCOPED_TRACE(count);
        Fixture f;
        for (int i = 1; i <= count; ++i)
            f.logs << QStringLiteral("line %1").arg(i);
        f.show();
        if (count) {
            const auto *lines = f.find<QPlainTextEdit>("diagnostics.logs");
            ASSERT_NE(lines, nullptr);
            const QStringList shown = lines->toPlainText().split('\n');
            EXPECT_EQ(shown.size(), 20);
            EXPECT_EQ(shown.front(), QStringLiteral("line 6"));
            EXPECT_EQ(shown.back(), QStringLiteral("line 25"));
        } else {
            EXPECT_EQ(f.text("diagnostics.logs.none"), L10n::string("settings.diagnostics.logs.none"));
        }
        EXPECT_EQ(f.text("diagnostics.privacy"), L10n::string("settings.diagnostics.privacy"));
    }
}

TEST(DiagnosticsSettingsView, EachHotkeyStateHasItsColourAndText)
{
    const std::pair<HotkeyDiagnosticState, QColor> cases[] = {
        {HotkeyDiagnosticState::starting, PanelInk::secondary()},
        {HotkeyDiagnosticState::waitingForPermission, PanelInk::rgb(1.00, 0.84, 0.04)},
        {HotkeyDiagnosticState::active, PanelInk::success()},
        {HotkeyDiagnosticState::recovering, PanelInk::warning()},
        {HotkeyDiagnosticState::stopped, PanelInk::danger()},
    };
    QList<QRgb> colours;
    for (const auto &[state, colour] : cases) {
        Fixture f;
        f.center.setHotkeyState(state);
        f.show();
        EXPECT_EQ(f.text("diagnostics.hotkey"), L10n::string("settings.diagnostics.hotkey." + rawValue(state)));
        EXPECT_EQ(f.find("diagnostics.hotkey.dot")->property("colour").value<QColor>(), colour);
        EXPECT_FALSE(colours.contains(colour.rgba()));
        colours << colour.rgba();
    }
}

TEST(DiagnosticsSettingsView, GrantedAndNotGrantedPermissionsDiffer)
{
    Fixture f;
    f.show();
    QWidget *granted = f.find("diagnostics.permission.location");
    QWidget *denied = f.find("diagnostics.permission.microphone");
    ASSERT_NE(granted, nullptr);
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(granted->findChild<QLabel *>("diagnostics.permission.status")->text(), L10n::string("settings.diagnostics.granted"));
    EXPECT_EQ(denied->findChild<QLabel *>("diagnostics.permission.status")->text(), L10n::string("settings.diagnostics.notGranted"));
    EXPECT_NE(granted->grab().toImage(), denied->grab().toImage());
}

TEST(DiagnosticsSettingsView, InteractionsComeAndGoWithoutRefreshInOneRedrawPerTurn)
{
    Fixture f;
    f.show();
    EXPECT_NE(f.find("diagnostics.interactions.none"), nullptr);
    f.center.beginInteraction("panel.weather", "visible");
    f.center.updateInteraction("panel.weather", std::nullopt, 3);
    EXPECT_EQ(f.find("diagnostics.interaction.panel.weather"), nullptr) << "one refresh for the burst, on the next turn";
    f.scheduler.runPending();
    QWidget *row = f.find("diagnostics.interaction.panel.weather");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel *>("diagnostics.resources")->text(), Lp("settings.diagnostics.resources", 3));
    f.center.endInteraction("panel.weather", "dismissed");
    f.scheduler.runPending();
    EXPECT_EQ(f.find("diagnostics.interaction.panel.weather"), nullptr);
    EXPECT_NE(f.find("diagnostics.interactions.none"), nullptr);
}

TEST(DiagnosticsSettingsView, AHiddenPageFollowsNothing)
{
    Fixture f;
    f.show();
    EXPECT_TRUE(f.view.isFollowing());
    f.center.beginInteraction("panel.a", "visible");
    f.view.hide();
    EXPECT_FALSE(f.view.isFollowing());
    f.scheduler.runPending();
    EXPECT_EQ(f.find("diagnostics.interaction.panel.a"), nullptr);
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
}

TEST(DiagnosticsSettingsView, ExportBannersAndCancel)
{
    Fixture f;
    f.show();
    const QString folder = TestHome::path();
    const auto banner = [&]() -> std::optional<bool> {
        QWidget *shown = f.find("diagnostics.banner");
        return shown ? std::optional<bool>(shown->property("success").toBool()) : std::nullopt;
    };

    f.target = DiagnosticsExport::Choice{folder + QStringLiteral("/ok.txt"), false};
    f.center.beginInteraction("panel.during", "visible");
    f.find<QPushButton>("diagnostics.export")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(banner(), true);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/ok.txt")));
    EXPECT_NE(f.find("diagnostics.interaction.panel.during"), nullptr) << "the export refreshes the page";

    f.target.reset();
    f.find<QPushButton>("diagnostics.export")->click();
    EXPECT_EQ(banner(), true) << "a cancelled export keeps the banner";

    f.target = DiagnosticsExport::Choice{folder + QStringLiteral("/ok.txt/inside.txt"), false};
    const LogCapture log;
    f.find<QPushButton>("diagnostics.export")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(banner(), false);
    ASSERT_EQ(log.lines(Log::Level::error).size(), 1);
    EXPECT_TRUE(log.lines(Log::Level::error)[0].startsWith("diagnostics: export failed: "));
    Snapshot::of(f.view, "diagnostics-export-failed");
}
