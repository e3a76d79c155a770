#include "App/UpdaterController.h"
#include "tests/Support/ManualScheduler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using tavrix::UpdaterController;
using tavrix::platform::UpdaterDelegate;
using tavrix::test::ManualScheduler;

namespace {

// Records the calls the controller makes; the test plays the updater's reports.
class ScriptedUpdater final : public tavrix::platform::Updater {
public:
    explicit ScriptedUpdater(UpdaterDelegate delegate) : delegate(std::move(delegate)) {}
    void checkForUpdateInformation() override { ++silentChecks; }
    void checkForUpdates() override { ++presentedChecks; }
    UpdaterDelegate delegate;
    int silentChecks = 0;
    int presentedChecks = 0;
};

struct Alert {
    QString title, body;
    UpdaterController::AlertStyle style;
};

struct Harness {
    ManualScheduler scheduler;
    ScriptedUpdater *updater = nullptr;
    std::vector<Alert> alerts;
    std::unique_ptr<UpdaterController> controller;

    explicit Harness(std::optional<QString> key = QStringLiteral("base64-public-key"))
    {
        controller = std::make_unique<UpdaterController>(
            key, QStringLiteral("1.4.2"), scheduler,
            [this](UpdaterDelegate delegate) {
                auto made = std::make_unique<ScriptedUpdater>(std::move(delegate));
                updater = made.get();
                return made;
            },
            [this](const QString &title, const QString &body, UpdaterController::AlertStyle style) {
                alerts.push_back({title, body, style});
            });
    }
};

} // namespace

TEST(UpdaterController, StartsOnlyWithARealSigningKey)
{
    struct Case {
        std::optional<QString> key;
        bool started;
    };
    const Case cases[] = {
        {std::nullopt, false},           {QString(), false},  {QStringLiteral("REPLACE_WITH_KEY"), false},
        {QStringLiteral("REPLACE_WITHx"), false}, {QStringLiteral(" "), true}, {QStringLiteral("REPLACE_ME"), true},
    };
    for (const Case &c : cases) {
        Harness harness(c.key);
        EXPECT_EQ(harness.controller->controller() != nullptr, c.started) << (c.key ? c.key->toStdString() : "<absent>");
        harness.controller->checkSilently();
        harness.controller->checkForUpdatesByUser();
        if (!c.started) {
            EXPECT_FALSE(harness.controller->userInitiated());
        }
    }
}

TEST(UpdaterController, OutcomesForUserAndSilentChecks)
{
    enum class Report { found, none, failed };
    struct Case {
        bool user;
        Report report;
        bool dotAfter;
        int alerts;
        int presentations;
    };
    const Case cases[] = {
        {false, Report::found, true, 0, 0}, {true, Report::found, true, 0, 1},
        {false, Report::none, false, 0, 0}, {true, Report::none, false, 1, 0},
        {false, Report::failed, true, 0, 0}, {true, Report::failed, true, 1, 0},
    };
    for (const Case &c : cases) {
        Harness harness;
        // Start with the dot shown so that "none" visibly clears it and "failed" keeps it.
        harness.updater->delegate.didFindValidUpdate({});
        ASSERT_TRUE(harness.controller->updateAvailable());
        c.user ? harness.controller->checkForUpdatesByUser() : harness.controller->checkSilently();
        EXPECT_EQ(harness.updater->silentChecks, 1);
        switch (c.report) {
        case Report::found: harness.updater->delegate.didFindValidUpdate({}); break;
        case Report::none: harness.updater->delegate.didNotFindUpdate(); break;
        case Report::failed: harness.updater->delegate.didAbortWithError(QStringLiteral("offline")); break;
        }
        EXPECT_EQ(harness.controller->updateAvailable(), c.dotAfter);
        EXPECT_EQ(harness.updater->presentedChecks, 0) << "the presentation waits 0.4 s";
        harness.scheduler.advance(0.4);
        EXPECT_EQ(harness.updater->presentedChecks, c.presentations);
        EXPECT_EQ(static_cast<int>(harness.alerts.size()), c.alerts);
        EXPECT_FALSE(harness.controller->userInitiated());
    }
}

TEST(UpdaterController, TheUpToDateAlertNamesTheCurrentVersion)
{
    Harness harness;
    harness.controller->checkForUpdatesByUser();
    harness.updater->delegate.didNotFindUpdate();
    ASSERT_EQ(harness.alerts.size(), 1u);
    EXPECT_TRUE(harness.alerts[0].body.contains(QStringLiteral("1.4.2"))) << harness.alerts[0].body.toStdString();
    EXPECT_EQ(harness.alerts[0].style, UpdaterController::AlertStyle::informational);
}

TEST(UpdaterController, TwoUserChecksGiveOneAnswer)
{
    Harness harness;
    harness.controller->checkForUpdatesByUser();
    harness.controller->checkForUpdatesByUser();
    harness.updater->delegate.didNotFindUpdate();
    harness.updater->delegate.didNotFindUpdate();
    EXPECT_EQ(harness.alerts.size(), 1u);
}

TEST(UpdaterController, PublishesChangesOfTheDot)
{
    Harness harness;
    QSignalSpy spy(harness.controller.get(), &UpdaterController::updateAvailableChanged);
    harness.updater->delegate.didFindValidUpdate({});
    harness.updater->delegate.didFindValidUpdate({});
    harness.updater->delegate.didNotFindUpdate();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

TEST(UpdaterController, APendingPresentationDoesNothingOnceTheControllerIsGone)
{
    Harness harness;
    harness.controller->checkForUpdatesByUser();
    harness.updater->delegate.didFindValidUpdate({});
    harness.controller.reset();
    harness.scheduler.advance(1); // must not touch the destroyed controller (ASan would tell)
}
