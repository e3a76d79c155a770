#pragma once

#include "tests/Support/AppProcess.h"
#include "tests/Support/DevelopmentLayout.h"
#include "tests/Support/FakeStatusNotifierWatcher.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/PrivateKeyring.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/XDisplay.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tavrix::test {

// The real application as the authenticator's end-to-end tests need it: an installed layout
// whose bundle says development, the web service at a loopback port nobody listens on, a
// private session bus with an unlocked keyring, a private system bus (for polkit's stand-in)
// and the test's HOME. `seed` writes a signed-in user and a vault through tavrix-seed-vault
// before `start`; `dump` reads the vault back and `vaultKeyCopies` counts its key's items.
class AuthenticatorAppFixture : public ::testing::Test {
protected:
    static inline const QString origin = QStringLiteral("https://127.0.0.1:1");
    static inline const QString userId = QStringLiteral("u-seeded");

    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(m_keyring.isServing()) << "gnome-keyring-daemon did not serve the Secret Service";
        ASSERT_NO_FATAL_FAILURE(install());
    }

    void TearDown() override
    {
        if (HasFailure())
            AppProcess::printLog();
        AppProcess::terminate(m_app);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = AppProcess::sessionEnvironment(m_runtime.path(), m_bus.address());
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus.address());
        environment.insert("TAVRIX_API_BASE", origin);
        return environment;
    }

    // Writes the plan (see tools/seed-vault.cpp) through the product's stores.
    void seed(const QJsonObject &plan)
    {
        QTemporaryDir folder;
        QFile file(folder.filePath("plan.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(plan).toJson());
        file.close();
        QProcess tool;
        tool.setProcessEnvironment(seedEnvironment());
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(seedVaultProgram(), {"seed", origin, file.fileName()});
        ASSERT_TRUE(tool.waitForFinished(patienceMs));
        ASSERT_EQ(tool.exitCode(), 0) << "tavrix-seed-vault could not seed";
    }

    // The vault as tavrix-seed-vault reads it: {"hasUnsynced", "accounts": [...]}.
    QJsonObject dump() const
    {
        QProcess tool;
        tool.setProcessEnvironment(seedEnvironment());
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(seedVaultProgram(), {"dump", origin, userId});
        if (!tool.waitForFinished(patienceMs) || tool.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    }

    // Seals `payload` as the vault file under the seeded vault's key.
    void reseal(const QByteArray &payload)
    {
        QTemporaryDir folder;
        QFile file(folder.filePath("payload"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(payload);
        file.close();
        QProcess tool;
        tool.setProcessEnvironment(seedEnvironment());
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(seedVaultProgram(), {"reseal", origin, file.fileName()});
        ASSERT_TRUE(tool.waitForFinished(patienceMs));
        ASSERT_EQ(tool.exitCode(), 0) << "tavrix-seed-vault could not seal";
    }

    // The vault file of the environment, once seeded.
    static QString vaultFile()
    {
        const QDir folder(TestHome::path() + "/.tavrix");
        const QStringList files = folder.entryList({"authenticator*.vault"}, QDir::Files | QDir::Hidden);
        return files.size() == 1 ? folder.filePath(files.front()) : QString();
    }

    // How many of the keyring's two places hold the vault's key; -1 when the tool failed.
    int vaultKeyCopies() const
    {
        QProcess tool;
        tool.setProcessEnvironment(seedEnvironment());
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(seedVaultProgram(), {"keys", origin, "-"});
        if (!tool.waitForFinished(patienceMs) || tool.exitCode() != 0)
            return -1;
        return tool.readAllStandardOutput().toInt();
    }

    void start() { start(environment()); }
    void start(const QProcessEnvironment &environment)
    {
        AppProcess::start(m_app, m_install.path() + "/bin/tavrix", environment);
    }

    // A viewable window of the application of `size`.
    std::optional<unsigned long> shownWindow(QSize size) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(window) && m_display.size(window) == size)
                return window;
        return std::nullopt;
    }

    std::optional<unsigned long> shownWindowOtherThan(std::optional<unsigned long> other) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (window != other && m_display.isViewable(window))
                return window;
        return std::nullopt;
    }

    // Left Alt and the key at XKB position `key`, again until the front window no longer
    // receives it (the engine grabs its chords a moment after it starts).
    bool pressLeftAltChord(FocusedTestWindow &front, const char *key) const
    {
        const QString code = QStringLiteral("#%1").arg(m_display.keycodeAt(key));
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!XDisplay::postKeys({"down:Alt_L", "down:" + code, "up:" + code, "up:Alt_L"}))
                return false;
            if (front.waitForKeyPresses(2, 2000).size() < 2)
                return true;
        }
        return true;
    }

    // Left Alt+C: the bookmark panel's window.
    std::optional<unsigned long> showBookmarkPanel(FocusedTestWindow &front)
    {
        if (!pressLeftAltChord(front, "AB03"))
            return std::nullopt;
        std::optional<unsigned long> panel;
        if (!QTest::qWaitFor([&] { return (panel = shownWindowOtherThan(std::nullopt)).has_value(); }, patienceMs))
            return std::nullopt;
        return panel;
    }

    // The application's start number `count` has taken its chords (the log outlives a restart).
    static bool waitForHotkeys(int count)
    {
        return QTest::qWaitFor([count] { return AppProcess::log().count("[hotkey] event tap installed") >= count; }, patienceMs);
    }

    XDisplay m_display;
    QTemporaryDir m_runtime;
    QTemporaryDir m_install;
    PrivateBus m_bus;
    PrivateBus m_systemBus;
    PrivateKeyring m_keyring{m_bus.address(), TestHome::path(), m_runtime.path()};
    FakeStatusNotifierWatcher m_watcher{m_bus.connect()};
    QProcess m_app;

private:
    // The seeding tool has no display: a keyring prompt could never be answered.
    QProcessEnvironment seedEnvironment() const
    {
        QProcessEnvironment tool = environment();
        tool.remove("DISPLAY");
        return tool;
    }

    void install() { ASSERT_EQ(installDevelopmentLayout(tavrixExecutable(), m_install.path()), QString()); }
};

} // namespace tavrix::test
