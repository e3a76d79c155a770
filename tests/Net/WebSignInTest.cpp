#include "DAVev/Core/L10n.h"
#include "DAVev/Net/AccountStore.h"
#include "Platform/Application/XdgSchemeHandler.h"
#include "tests/Support/AccountFixture.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tavrix;
using test::AccountFixture;

namespace {

// A browser sign-in through the service's own page, waiting for its callback.
struct BrowserSignIn : AccountFixture {
    BrowserSignIn() { attempt.emplace(account().loginWithCorvath()); }
    ~BrowserSignIn()
    {
        account().cancelWebSignIn();
        finishAttempt();
    }
    void finishAttempt()
    {
        if (attempt)
            test::waitFor(std::move(*attempt));
        attempt.reset();
    }
    // The address the browser was given.
    QUrl browserURL() const
    {
        const QString prefix = QStringLiteral("open url ");
        for (const QString &line : workspace.journal)
            if (line.startsWith(prefix))
                return QUrl(line.mid(prefix.size()));
        return {};
    }
    QString pageItem(const QString &name) const { return QUrlQuery(browserURL()).queryItemValue(name, QUrl::FullyDecoded); }
    QString callback(const QString &query) const { return CorvathNativeAuthV3Client::redirectURI + "?" + query; }
    QString grantedCallback() { return service.authorizationCallback(pageItem("code_challenge"), pageItem("state")); }

    std::optional<QCoro::Task<void>> attempt;
};

} // namespace

TEST(WebSignIn, TheBrowserGetsTheFlowAndTheCallbackSignsIn)
{
    BrowserSignIn f;
    EXPECT_TRUE(f.account().isBusy());
    EXPECT_EQ(f.browserURL().path(), "/auth/native");
    EXPECT_EQ(f.browserURL().host(), f.server.url("").host());
    EXPECT_EQ(f.pageItem("redirect_uri"), CorvathNativeAuthV3Client::redirectURI);
    EXPECT_EQ(f.server.requestCount(), 0);

    EXPECT_TRUE(f.account().deliverWebSignInCallback(f.grantedCallback()));
    EXPECT_FALSE(f.account().deliverWebSignInCallback(f.grantedCallback())) << "a second callback is ignored";
    f.finishAttempt();
    ASSERT_TRUE(f.account().isLoggedIn());
    EXPECT_EQ(f.account().user()->userId, "u-1");
    EXPECT_EQ(f.account().errorText(), std::nullopt);
    EXPECT_TRUE(f.storedItem());
    EXPECT_EQ(f.requestsTo("/api/v3/auth/native/token"), 1);
    EXPECT_EQ(f.account().webSignInProvider(), std::nullopt);
}

TEST(WebSignIn, HowAnAttemptEndsWithoutASession)
{
    enum class End { cancel, denied, foreignState, transportFailure };
    const struct {
        End end;
        bool shownNetworkText;
        std::optional<const char *> key;
    } cases[] = {
        {End::cancel, false, std::nullopt},
        {End::denied, false, std::nullopt},
        {End::foreignState, false, "account.error.loginFail"},
        {End::transportFailure, true, std::nullopt},
    };
    for (const auto &c : cases) {
        BrowserSignIn f;
        switch (c.end) {
        case End::cancel:
            f.account().cancelWebSignIn();
            break;
        case End::denied:
            f.account().deliverWebSignInCallback(f.callback("error=access_denied&state=" + f.pageItem("state")));
            break;
        case End::foreignState:
            f.account().deliverWebSignInCallback(f.service.authorizationCallback(f.pageItem("code_challenge"), test::FakeCorvathService::newToken()));
            break;
        case End::transportFailure:
            f.server.script("/api/v3/auth/native/token", {test::LoopbackHttpsServer::Answer::drop()});
            f.account().deliverWebSignInCallback(f.grantedCallback());
            break;
        }
        f.finishAttempt();
        EXPECT_FALSE(f.account().isBusy());
        EXPECT_FALSE(f.account().isLoggedIn());
        EXPECT_FALSE(f.storedItem());
        if (c.key) {
            EXPECT_EQ(f.account().errorText(), L10n::string(*c.key));
        } else {
            EXPECT_EQ(f.account().errorText().has_value(), c.shownNetworkText);
        }
        if (c.end != End::transportFailure) {
            EXPECT_EQ(f.requestsTo("/api/v3/auth/native/token"), 0) << "no token is asked for";
        }
    }
}

TEST(WebSignIn, WithoutABrowserTheUserIsToldWhatToDo)
{
    test::LogCapture log;
    AccountFixture f;
    f.workspace.openSucceeds = false;
    test::waitFor(f.account().loginWithOAuth(CorvathOAuthProviderV3::github));
    EXPECT_EQ(f.account().errorText(), L10n::string("account.error.browserUnavailable"));
    EXPECT_FALSE(f.account().isBusy());
    EXPECT_EQ(f.account().webSignInProvider(), std::nullopt);
    EXPECT_TRUE(log.lines(Log::Level::error).join('\n').contains("no application")) << "the reason goes to the log";
}

TEST(WebSignIn, ACallbackWithNoSignInWaitingIsDroppedWithoutBeingLogged)
{
    test::LogCapture log;
    AccountFixture f;
    const QString secret = CorvathNativeAuthV3Client::redirectURI + "?code=" + test::FakeCorvathService::newToken() + "&state=S";
    EXPECT_FALSE(f.account().deliverWebSignInCallback(secret));
    EXPECT_FALSE(log.lines(Log::Level::event).join('\n').contains("code=")) << "the callback itself is never logged";
    EXPECT_EQ(f.server.requestCount(), 0);
}

namespace {

// The desktop refuses an entry whose program is not there.
QString makeProgram(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile program(path);
    EXPECT_TRUE(program.open(QIODevice::WriteOnly));
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(XdgSchemeHandler, TheProgramIsQuotedByTheDesktopEntryRules)
{
    // Quoted only when it must be: xdg-open with no desktop environment runs the first word as written.
    struct Case {
        const char *program;
        const char *exec;
    };
    const Case cases[] = {
        {"/bin/tavrix", "/bin/tavrix"},
        {"/a~b/tavrix", "\"/a~b/tavrix\""},
        {"/My Apps/tav%rix$`\\\"", "\"/My Apps/tav%%rix\\\\$\\\\`\\\\\\\\\\\\\"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        const QString home = test::TestHome::path();
        const QString executable = makeProgram(home + QString::fromUtf8(c.program));
        const platform::XdgSchemeHandler handler("me.melnor.tavrix-signin.desktop", "me.melnor.tavrix", executable);
        handler.ensureRegistered(); // GIO itself refuses a program path with "%" as the default
        QFile entry(handler.entryPath());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QByteArray exec(c.exec);
        exec.insert(exec.startsWith('"') ? 1 : 0, home.toUtf8());
        EXPECT_TRUE(text.contains("\nExec=" + exec + " %u\n")) << text.constData();
    }
}

TEST(XdgSchemeHandler, RegistersAHiddenEntryAsTheDefaultOnce)
{
    const QString executable = makeProgram(test::TestHome::path() + "/My Apps/tavrix");
    const platform::XdgSchemeHandler handler("me.melnor.tavrix-signin.desktop", "me.melnor.tavrix", executable);
    ASSERT_EQ(handler.ensureRegistered(), std::nullopt);
    EXPECT_EQ(handler.entryPath(), test::TestHome::path() + "/.local/share/applications/me.melnor.tavrix-signin.desktop");
    QFile entry(handler.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("\nExec=\"" + executable.toUtf8() + "\" %u\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nNoDisplay=true\n"));
    EXPECT_TRUE(text.contains("\nMimeType=x-scheme-handler/me.melnor.tavrix;\n"));
    EXPECT_EQ(test::modeOf(handler.entryPath()), 0600u);
    QFile mimeapps(test::TestHome::path() + "/.config/mimeapps.list");
    ASSERT_TRUE(mimeapps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mimeapps.readAll().contains("x-scheme-handler/me.melnor.tavrix=me.melnor.tavrix-signin.desktop"));

    const QDateTime written = QFileInfo(handler.entryPath()).lastModified();
    ASSERT_EQ(handler.ensureRegistered(), std::nullopt);
    EXPECT_EQ(QFileInfo(handler.entryPath()).lastModified(), written) << "writing again changes nothing";

    const QString movedTo = makeProgram(test::TestHome::path() + "/bin/tavrix");
    const platform::XdgSchemeHandler moved("me.melnor.tavrix-signin.desktop", "me.melnor.tavrix", movedTo);
    ASSERT_EQ(moved.ensureRegistered(), std::nullopt);
    QFile again(moved.entryPath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().contains("\nExec=" + movedTo.toUtf8() + " %u\n")) << "a moved executable is written anew";
}

TEST(XdgSchemeHandler, AnEntryThatCannotBeWrittenSaysWhy)
{
    QFile blocker(test::TestHome::path() + "/.local/share/applications");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    const platform::XdgSchemeHandler handler("me.melnor.tavrix-signin.desktop", "me.melnor.tavrix", "/usr/bin/tavrix");
    const std::optional<QString> error = handler.ensureRegistered();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}
