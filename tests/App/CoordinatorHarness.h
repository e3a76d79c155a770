#pragma once

#include "App/AppCoordinator.h"
#include "App/UpdaterController.h"
#include "Platform/Application/XdgAutostartLoginItem.h"
#include "Platform/Runtime/Bundle.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeActiveApplicationWatcher.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tavrix::test {

// Records what the update wrapper asks of the updater.
class CountingUpdater final : public platform::Updater {
public:
    explicit CountingUpdater(platform::UpdaterDelegate delegate) : delegate(std::move(delegate)) {}
    void checkForUpdateInformation() override { ++silentChecks; }
    void checkForUpdates() override { ++presentedChecks; }
    platform::UpdaterDelegate delegate;
    int silentChecks = 0;
    int presentedChecks = 0;
};

// Everything the coordinator is given, as fakes over the test's temporary home; the bundle
// is a folder with an Info.json written from `info`.
struct CoordinatorHarness {
    explicit CoordinatorHarness(QJsonObject info = {{"CFBundleShortVersionString", "2.3.4"},
                                                    {"CFBundleVersion", "77"},
                                                    {"TavrixSupportURL", "https://support.example"},
                                                    {"TavrixUpdatePublicKey", "test-key"}})
        : bundle(writeBundle(info))
    {
    }

    AppCoordinator::Services services()
    {
        return {
            .defaults = defaults,
            .scheduler = scheduler,
            .screens = screens,
            .loginItems = loginItems,
            .activeApplications = activeApplications,
            .workspace = workspace,
            .bundle = bundle,
            .makeUpdater = [this] {
                return std::make_unique<UpdaterController>(
                    bundle.infoString("TavrixUpdatePublicKey"), "2.3.4", scheduler,
                    [this](platform::UpdaterDelegate delegate) {
                        auto made = std::make_unique<CountingUpdater>(std::move(delegate));
                        updater = made.get();
                        return made;
                    },
                    [](const QString &, const QString &, UpdaterController::AlertStyle) {});
            },
            .quit = [this] { ++quits; },
            .trace = [this](const QString &step) { steps << step; },
        };
    }

    static platform::Bundle writeBundle(const QJsonObject &info)
    {
        const QString folder = TestHome::path() + "/DAVev_DAVev.bundle";
        QDir().mkpath(folder);
        QFile file(folder + "/Info.json");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(info).toJson());
        file.close();
        return *platform::Bundle::open(folder);
    }

    platform::Preferences defaults{platform::Preferences::defaultPath()};
    ManualScheduler scheduler;
    FakeScreens screens;
    platform::XdgAutostartLoginItem loginItems{"/usr/bin/tavrix"};
    FakeActiveApplicationWatcher activeApplications;
    FakeWorkspace workspace;
    platform::Bundle bundle;
    CountingUpdater *updater = nullptr;
    QStringList steps;
    int quits = 0;
};

} // namespace tavrix::test
