#include "DAVev/Authenticator/VaultFile.h"
#include "tests/Authenticator/AuthenticatorPanelDriver.h"
#include "tests/Authenticator/VaultTestSupport.h"
#include "Platform/Files/JsonWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::FocusedTestWindow;
using tavrix::test::patienceMs;

namespace {

class AuthenticatorSetAsideX11 : public test::AuthenticatorPanelDriver {
protected:
    // Ten accounts that decode and, among them, one whose 12 digits this version refuses.
    static QByteArray vaultWithOneUnreadableAccount()
    {
        VaultFile::Cached cached;
        cached.userId = userId;
        cached.hasUnsynced = true;
        for (int n = 0; n < 11; ++n)
            cached.snapshot.accounts << test::vaultRecord(QStringLiteral("user%1").arg(n), QStringLiteral("Issuer%1").arg(n));
        nlohmann::json document = cached.toJson();
        document["snapshot"]["accounts"][5]["otp"]["digits"] = 12;
        return platform::JsonWriter::compact(document);
    }

    // Any window of the application's own that shows while the panel does not: the toast.
    bool toastShows() const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(window) && m_display.size(window) != test::panelWindow)
                return true;
        return false;
    }
};

} // namespace

// One account that does not decode costs only itself: the panel lists the other ten, one
// notice says one record was set aside (kept beside the vault, owner-only), and an add keeps
// every account on disk, the one set aside too.
TEST_F(AuthenticatorSetAsideX11, OneAccountThatDoesNotDecodeIsSetAsideAndAnAddKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
    ASSERT_NO_FATAL_FAILURE(reseal(vaultWithOneUnreadableAccount()));
    const QString vault = vaultFile();
    ASSERT_FALSE(vault.isEmpty());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(AppProcess::waitForLogLine("vault load ok: 10 live / 10 total accounts")) << "one account hid the others";
    EXPECT_TRUE(QTest::qWaitFor([&] { return toastShows(); }, patienceMs)) << "nothing on screen said a record was set aside";
    const QString aside = vault + ".set-aside";
    EXPECT_EQ(QFileInfo(aside).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(AppProcess::log().contains(QFileInfo(vault).fileName().toUtf8() + ": 1 record(s) set aside"));
    EXPECT_TRUE(AppProcess::log().contains("[5].otp")) << "the log names the record by its place";

    ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
    FocusedTestWindow front;
    m_display.movePointer(QPoint(700, 450));
    ASSERT_TRUE(pressAltQ(front)) << "the application never took Alt+Q";
    const std::optional<unsigned long> window = restingPanel();
    ASSERT_TRUE(window) << "Alt+Q showed no panel";
    test::Snapshot::keep(m_display.image(*window), "auth-set-aside-x11");

    ASSERT_NO_FATAL_FAILURE(addPastedAccount(*window, m_display.image(*window).copy(titleArea())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return issuers().contains("Web"); }, patienceMs)) << "the added account is not in the vault file";
    const QJsonObject saved = dump();
    EXPECT_EQ(saved.value("accounts").toArray().size(), 11) << "the ten and the added one";
    EXPECT_EQ(saved.value("setAside").toInt(), 1) << "the account set aside was replaced by the add";
    EXPECT_FALSE(QFile::exists(vault + ".unreadable.bak")) << "the vault as a whole was sound";
    EXPECT_EQ(AppProcess::log().count("1 record(s) set aside, the rest loaded"), 1) << "said once";
    EXPECT_EQ(m_app.state(), QProcess::Running);
}
