#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "DAVev/Permissions/PermissionGateView.h"
#include "DAVev/Permissions/PermissionService.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeSystemPermissions.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrix;
using Status = platform::AuthorizationStatus;
using tavrix::platform::Preferences;
using tavrix::test::FakeScreens;
using tavrix::test::FakeSystemPermissions;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

struct Gate {
    tavrix::test::ChosenLanguage language{QStringLiteral("en")};
    tavrix::test::LogCapture log;
    ManualScheduler scheduler;
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    FakeSystemPermissions system;
    PermissionService permissions{system, preferences};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    QStringList instructions;
    // The window the instructions show in, when the test gives one.
    QPointer<QWidget> instructionsWindow;
    PermissionGatePanelController gate{themeStore, permissions, scheduler, screens, [this](const QString &text) -> QWidget * {
                                           instructions << text;
                                           return instructionsWindow;
                                       }};

    PermissionGateView *view() const { return gate.view(); }
    void press(QAbstractButton *button) { button->click(); }
    void pressPrimary() { press(view()->primaryButton()); }
    void pressEscape() { QTest::keyClick(gate.window()->windowHandle(), Qt::Key_Escape); }
    // The desktop brings the application to the front again.
    static void comeBack() { emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); }
    QStringList logged() const { return log.events().filter(QRegularExpression(QStringLiteral("^perm: "))); }
    void settle()
    {
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(PermissionGate, AGrantedPermissionGoesOnAtOnceWithoutAWindow)
{
    Gate g;
    g.system.screenCapture = true;
    int granted = 0;
    g.gate.require(AppPermission::screenRecording, nullptr, [&] { ++granted; });
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(g.gate.window(), nullptr);
    EXPECT_TRUE(g.logged().isEmpty());
    EXPECT_EQ(PermissionGatePanelController::shared(), &g.gate);
}

TEST(PermissionGate, SettingsOnlyRequestFinishesWhenTheUserComesBackWithItGranted)
{
    Gate g;
    int granted = 0;
    g.gate.require(AppPermission::screenRecording, nullptr, [&] { ++granted; });
    g.settle();
    ASSERT_TRUE(g.gate.isVisible());
    EXPECT_TRUE(g.gate.chrome().presentation().visible());
    EXPECT_EQ(g.view()->primaryButton()->text(), L10n::string(QStringLiteral("perm.openSettings")));
    EXPECT_EQ(g.view()->secondaryButton()->text(), L10n::string(QStringLiteral("perm.later.settings")));

    g.pressPrimary();
    EXPECT_EQ(g.logged(), QStringList{QStringLiteral("perm: screenRecording: system access")});
    EXPECT_FALSE(g.gate.chrome().presentation().visible());
    g.scheduler.advance(0.29);
    EXPECT_TRUE(g.instructions.isEmpty());
    g.scheduler.advance(0.02);
    EXPECT_EQ(g.instructions.size(), 1);
    EXPECT_FALSE(g.gate.isVisible());

    // Back without granting: nothing happens, the request stays.
    g.comeBack();
    g.scheduler.runPending();
    EXPECT_EQ(granted, 0);
    EXPECT_TRUE(g.gate.hasPendingSettingsGrant());

    g.system.screenCapture = true;
    g.comeBack();
    EXPECT_EQ(granted, 0); // checked on the next turn, not inside the notification
    g.scheduler.runPending();
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(g.logged().last(), QStringLiteral("perm: screenRecording granted after returning from Settings"));
    g.comeBack();
    g.scheduler.runPending();
    EXPECT_EQ(granted, 1);
}

TEST(PermissionGate, ARefusedCameraLeadsToTheInstructionsAndNeverToOnGranted)
{
    Gate g;
    g.system.camera = Status::denied;
    int granted = 0;
    g.gate.require(AppPermission::camera, [](auto) { FAIL() << "no inline request after a refusal"; }, [&] { ++granted; });
    g.settle();
    EXPECT_EQ(g.view()->primaryButton()->text(), L10n::string(QStringLiteral("perm.camera.cta")));
    EXPECT_EQ(g.view()->secondaryButton()->text(), L10n::string(QStringLiteral("perm.later")));
    Snapshot::of(*g.gate.window(), QStringLiteral("gate-camera-refused"));
    g.pressPrimary();
    EXPECT_EQ(g.logged(), QStringList{QStringLiteral("perm: camera: denied → settings")});
    g.scheduler.advance(0.3);
    EXPECT_EQ(g.instructions, QStringList{L10n::string(AppPermissions::instructionsKey(AppPermission::camera))});
    g.system.camera = Status::authorized;
    g.comeBack();
    g.scheduler.runPending();
    EXPECT_EQ(granted, 0);
}

TEST(PermissionGate, AnInlineRequestHidesTheCardAndPassesTheAnswerOn)
{
    for (const bool answer : {true, false}) {
        Gate g;
        int granted = 0;
        PermissionGatePanelController::Completion completion;
        g.gate.require(AppPermission::microphone, [&](PermissionGatePanelController::Completion done) { completion = std::move(done); },
                       [&] { ++granted; });
        g.settle();
        g.pressPrimary();
        EXPECT_FALSE(g.gate.chrome().presentation().visible());
        ASSERT_TRUE(completion);
        completion(answer);
        EXPECT_EQ(granted, answer ? 1 : 0);
        EXPECT_EQ(g.logged(), (QStringList{QStringLiteral("perm: microphone: inline request"),
                                         QStringLiteral("perm: microphone granted=") + (answer ? QStringLiteral("true") : QStringLiteral("false"))}));
    }
}

TEST(PermissionGate, ANewRequestCancelsTheShownPrepromptFirst)
{
    Gate g;
    QStringList order;
    g.gate.preprompt(AppPermission::location, [&] { order << QStringLiteral("proceed"); }, [&] { order << QStringLiteral("cancel"); });
    g.settle();
    QObject::connect(&g.gate.model(), &PermissionGateModel::permissionChanged, [&](AppPermission p) { order << AppPermissions::rawValue(p); });
    g.gate.require(AppPermission::screenRecording, nullptr, [] {});
    EXPECT_EQ(order, (QStringList{QStringLiteral("cancel"), QStringLiteral("screenRecording")}));
    g.settle();
    EXPECT_TRUE(g.gate.isVisible());
    EXPECT_TRUE(g.gate.chrome().presentation().visible());
}

TEST(PermissionGate, ALocationPrepromptProceedsAtOnceAndHidesShortlyAfter)
{
    Gate g;
    int proceeded = 0, cancelled = 0;
    g.gate.preprompt(AppPermission::location, [&] { ++proceeded; }, [&] { ++cancelled; });
    g.settle();
    Snapshot::of(*g.gate.window(), QStringLiteral("gate-location"));
    g.pressPrimary();
    EXPECT_EQ(proceeded, 1);
    EXPECT_EQ(g.logged(), QStringList{QStringLiteral("perm: location: proceed")});
    g.scheduler.advance(0.44);
    EXPECT_TRUE(g.gate.chrome().presentation().visible());
    g.scheduler.advance(0.02);
    EXPECT_FALSE(g.gate.chrome().presentation().visible());
    g.scheduler.advance(0.24);
    EXPECT_FALSE(g.gate.isVisible());
    EXPECT_EQ(cancelled, 0);
}

TEST(PermissionGate, APrepromptThatCanNoLongerAskGoesToTheSystemAndCancels)
{
    Gate g;
    g.system.location = Status::denied;
    int proceeded = 0, cancelled = 0;
    g.gate.preprompt(AppPermission::location, [&] { ++proceeded; }, [&] { ++cancelled; });
    g.settle();
    g.pressPrimary();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(proceeded, 0);
    EXPECT_EQ(g.logged(), QStringList{QStringLiteral("perm: location: system access (preprompt)")});
    g.scheduler.advance(0.3);
    EXPECT_EQ(g.instructions.size(), 1);
}

TEST(PermissionGate, EscapeDismissesTheVisibleCardAndPassesThroughOtherwise)
{
    Gate g;
    int cancelled = 0;
    g.gate.preprompt(AppPermission::camera, [] {}, [&] { ++cancelled; });
    g.settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.gate.window()));
    g.pressEscape();
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(g.gate.chrome().presentation().visible());
    g.scheduler.advance(0.24);
    EXPECT_FALSE(g.gate.isVisible());

    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::keyClick(other.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

TEST(PermissionGate, SaysOnceWhenItsCardComesAndGoes)
{
    Gate g;
    QList<bool> said;
    QObject::connect(&g.gate, &PermissionGatePanelController::shownChanged, [&](bool shown) { said << shown; });
    g.system.camera = Status::denied;
    g.gate.require(AppPermission::camera, nullptr, [] {});
    g.gate.require(AppPermission::microphone, nullptr, [] {}); // replaces the shown card
    g.settle();
    EXPECT_EQ(said, (QList<bool>{true, false, true}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.gate.window()));
    g.pressEscape();
    g.gate.hide();
    g.settle();
    EXPECT_EQ(said, (QList<bool>{true, false, true, false}));
    EXPECT_FALSE(g.gate.isVisible());
}

TEST(PermissionGate, ItsInstructionsCountAsTheCardUntilTheyAreClosed)
{
    for (const bool window : {true, false}) {
        Gate g;
        QList<bool> said;
        QObject::connect(&g.gate, &PermissionGatePanelController::shownChanged, [&](bool shown) { said << shown; });
        auto *box = new QWidget;
        if (window)
            g.instructionsWindow = box;
        g.system.camera = Status::denied;
        g.gate.require(AppPermission::camera, nullptr, [] {});
        g.settle();
        g.pressPrimary();
        EXPECT_EQ(said, QList<bool>{true}) << "the card went before its instructions came; window=" << window;
        g.scheduler.advance(PermissionGatePanelController::actionDelay);
        ASSERT_EQ(g.instructions.size(), 1);
        EXPECT_EQ(g.gate.isShown(), window);
        delete box;
        EXPECT_EQ(said, (QList<bool>{true, false})) << "window=" << window;
        EXPECT_FALSE(g.gate.isShown());
    }
}

TEST(PermissionGate, CardsOfTheSettingsOnlyPermissionsShowTheirSteps)
{
    Gate g;
    g.gate.require(AppPermission::accessibility, nullptr, [] {});
    g.settle();
    const QImage image = Snapshot::of(*g.gate.window(), QStringLiteral("gate-accessibility"));
    QStringList texts;
    for (const QLabel *label : g.view()->findChildren<QLabel *>())
        texts << label->text();
    for (const QString &key : AppPermissions::stepKeys(AppPermission::accessibility))
        EXPECT_TRUE(texts.contains(L10n::string(key))) << key.toStdString();
    // The header's gradient starts at the permission's first colour in the top-leading corner.
    const QSize window = g.gate.window()->size();
    const QPoint cardTopLeft((window.width() - 380) / 2, (window.height() - 470) / 2);
    const QColor corner = image.pixelColor(cardTopLeft + QPoint(20, 20));
    const QColor expected = AppPermissions::gradient(AppPermission::accessibility)[0];
    EXPECT_NEAR(corner.red(), expected.red(), 20);
    EXPECT_NEAR(corner.green(), expected.green(), 20);
    EXPECT_NEAR(corner.blue(), expected.blue(), 20);
}

TEST(PermissionGate, TheCardFollowsTheLanguage)
{
    Gate g;
    g.gate.require(AppPermission::accessibility, nullptr, [] {});
    g.settle();
    LocalizationManager::shared().set(AppLanguage::zhHans);
    const QString primary = g.view()->primaryButton()->text();
    const QString later = g.view()->secondaryButton()->text();
    Snapshot::of(*g.gate.window(), QStringLiteral("gate-accessibility-zh-Hans"));
    LocalizationManager::shared().set(AppLanguage::system);
    EXPECT_EQ(primary, QString::fromUtf8("查看开启方法"));
    EXPECT_EQ(later, QString::fromUtf8("稍后"));
}
