#pragma once

#include "App/AppCoordinator.h"
#include "App/UpdaterController.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "Platform/Application/XdgAutostartLoginItem.h"
#include "Platform/Runtime/Bundle.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FakeNearbyDevices.h"
#include "tests/Support/FakeActiveApplicationWatcher.h"
#include "tests/Support/FakeCaptureStream.h"
#include "tests/Support/FakeMediaWriter.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeDesktopSession.h"
#include "tests/Support/FakeLanguageDetector.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/FakeOwnerAuthentication.h"
#include "tests/Support/FakePositionSource.h"
#include "tests/Support/FakeKeystrokePoster.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeColorSampler.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeSessionKeyboard.h"
#include "tests/Support/FakeSystemPermissions.h"
#include "tests/Support/FakeSystemWake.h"
#include "tests/Support/FakeTextRecognizer.h"
#include "tests/Support/FakeTranslator.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tavrix::test {

// Records what the update wrapper asks of the updater; `silentChecksEver`, when given, also
// counts the checks of updaters already gone.
class CountingUpdater final : public platform::Updater {
public:
    explicit CountingUpdater(platform::UpdaterDelegate delegate, int *silentChecksEver = nullptr)
        : delegate(std::move(delegate)), m_silentChecksEver(silentChecksEver)
    {
    }
    void checkForUpdateInformation() override
    {
        ++silentChecks;
        if (m_silentChecksEver)
            ++*m_silentChecksEver;
    }
    void checkForUpdates() override { ++presentedChecks; }
    platform::UpdaterDelegate delegate;
    int silentChecks = 0;
    int presentedChecks = 0;

private:
    int *m_silentChecksEver;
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
        screens.all = {{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}};
        screens.main = screens.all.front();
        windowSystem.screenList = {{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}};
    }

    // An editor in front, with its focused window `editorWindow`.
    void putEditorInFront()
    {
        activeApplications.front = platform::ActiveApplication{editorPid, "Editor", "editor.desktop"};
        windowSystem.windows[editorWindow] = {.pid = editorPid, .frame = QRect(100, 100, 400, 300)};
        windowSystem.focused = editorWindow;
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
            .windowSystem = windowSystem,
            .desktop = desktop,
            .keyboard = keyboard,
            .systemPermissions = permissions,
            .activation = activation,
            .positionSource = positionSource,
            .pasteboard = pasteboard,
            .keystrokes = keystrokes,
            .screenGrabber = grabber,
            .colorSampler = colorSampler,
            .textRecognizer = textRecognizer,
            .languageDetector = languageDetector,
            .translator = translator,
            .bundle = bundle,
            .environment = environment,
            .http = *transport,
            .keychain = keychain,
            .ownerAuthentication = ownerAuthentication,
            .captureStreams = captureStreams,
            .mediaWriters = mediaWriters,
            .accessibility = accessibility,
            .nearbyDevices = nearbyDevices,
            .makeUpdater = [this] {
                return std::make_unique<UpdaterController>(
                    bundle.infoString("TavrixUpdatePublicKey"), "2.3.4", scheduler,
                    [this](platform::UpdaterDelegate delegate) {
                        auto made = std::make_unique<CountingUpdater>(std::move(delegate), &silentChecksEver);
                        updater = made.get();
                        return made;
                    },
                    [](const QString &, const QString &, UpdaterController::AlertStyle) {});
            },
            .quit = [this] { ++quits; },
            .trace = [this](const QString &step) { steps << step; },
            .wake = &wake,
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

    static constexpr qint64 editorPid = 4711;
    static constexpr platform::WindowSystem::WindowId editorWindow = 7;

    platform::Preferences defaults{platform::Preferences::defaultPath()};
    ManualScheduler scheduler;
    FakeScreens screens;
    platform::XdgAutostartLoginItem loginItems{"/usr/bin/tavrix"};
    FakeActiveApplicationWatcher activeApplications;
    FakeWorkspace workspace;
    FakeWindowSystem windowSystem;
    FakeDesktopSession desktop;
    FakeSessionKeyboard keyboard;
    FakeSystemPermissions permissions;
    FakeApplicationActivation activation;
    FakePositionSource positionSource{scheduler};
    FakePasteboard pasteboard;
    FakeKeystrokePoster keystrokes;
    FakeScreenGrabber grabber{scheduler};
    FakeColorSampler colorSampler;
    FakeTextRecognizer textRecognizer{scheduler};
    FakeLanguageDetector languageDetector;
    FakeTranslator translator;
    platform::Bundle bundle;
    FakeHttpTransport http;
    // The web service and the transport to it; a test may point both at a loopback service.
    CorvathV3Environment environment = CorvathV3Configuration::production();
    platform::HttpTransport *transport = &http;
    FakeKeychain keychain;
    FakeOwnerAuthentication ownerAuthentication;
    FakeCaptureStreamFactory captureStreams;
    FakeMediaWriterFactory mediaWriters;
    FakeSystemWake wake;
    FakeAccessibleTree accessibility;
    test::FakeNearbyDevices nearbyDevices;
    CountingUpdater *updater = nullptr;
    int silentChecksEver = 0; // by every updater the harness made
    QStringList steps;
    int quits = 0;
};

} // namespace tavrix::test
