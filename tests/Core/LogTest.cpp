#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/LogFile.h"
#include "DAVev/Core/LogRedaction.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavrix;

namespace {

int logFileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QString logPath()
{
    return test::TestHome::dataFolder() + QStringLiteral("/logs/tavrix.log");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes, int mode = 0644)
{
    QFileInfo(path).dir().mkpath(QStringLiteral("."));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

struct Redaction {
    const char *input;
    const char *expected;
};

} // namespace

TEST(Log, LineFormat)
{
    const QDateTime time(QDate(2025, 3, 7), QTime(14, 5, 9, 31));
    EXPECT_EQ(Log::formatLine(Log::Level::event, "store", "saved bindings.json", time),
              QString::fromUtf8("2025-03-07 14:05:09.031 \u00B7 [store] saved bindings.json\n"));
    EXPECT_EQ(Log::formatLine(Log::Level::error, "perm", "denied", time),
              QString::fromUtf8("2025-03-07 14:05:09.031 \u2717 [perm] denied\n"));
    // Only the message is redacted; the category and the marker never are.
    EXPECT_EQ(Log::formatLine(Log::Level::event, "token=abc", "token=abc", time),
              QString::fromUtf8("2025-03-07 14:05:09.031 \u00B7 [token=abc] token=<redacted>\n"));
}

TEST(Log, ALineBreakInAMessageCannotForgeASecondEntry)
{
    const QDateTime time(QDate(2025, 3, 7), QTime(14, 5, 9, 31));
    const QString forged = QString::fromUtf8("2025-03-07 14:05:10.000 \u2717 [store] forged");
    for (const char16_t c : {u'\r', u'\n', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'}) {
        const QString message = QStringLiteral("label") + QChar(c) + forged;
        const QString line = Log::formatLine(Log::Level::event, "binding", message, time);
        EXPECT_EQ(line, QString::fromUtf8("2025-03-07 14:05:09.031 \u00B7 [binding] label\u23CE") + forged + '\n')
            << int(c);
        writeRaw(logPath(), line.toUtf8());
        LogFile file([] { return AppPaths::logFile(); });
        EXPECT_EQ(file.lastLines(10).size(), 1) << int(c);
    }
    // Redaction sees the joined text: a secret after the break is still hidden.
    EXPECT_EQ(Log::formatLine(Log::Level::event, "auth", "a\ntoken=abc", time),
              QString::fromUtf8("2025-03-07 14:05:09.031 \u00B7 [auth] a\u23CEtoken=<redacted>\n"));
}

TEST(Log, FileRedaction)
{
    const QString home = test::TestHome::path();
    const Redaction cases[] = {
        {"add otpauth://totp/Acme:me?secret=JBSWY3DP&issuer=Acme done", "add otpauth://<redacted> done"},
        {"OTPAUTH-MIGRATION://offline?data=CjEKCkhlbGxv more", "OTPAUTH-MIGRATION://<redacted> more"},
        {"OtpAuth://hotp/x", "OtpAuth://<redacted>"},
        {"got token=abc123 and more words", "got token=<redacted> and more words"},
        {"Token=a&CODE=b&key=c&secret=d&x=1", "Token=<redacted>&CODE=<redacted>&key=<redacted>&secret=<redacted>&x=1"},
        {"apikey=123 passcode=456 keyword=7", "apikey=<redacted> passcode=<redacted> keyword=7"},
        {"value\ttoken=a\tnext", "value\ttoken=<redacted>\tnext"},
        {"token= empty", "token= empty"},
        {"plain message", "plain message"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogRedaction::forFile(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
    EXPECT_EQ(LogRedaction::forFile(home + "/Desktop/a.png saved"), QStringLiteral("~/Desktop/a.png saved"));
    EXPECT_EQ(LogRedaction::forFile(home.toUpper() + "/x"), home.toUpper() + "/x") << "case-sensitive";
}

TEST(Log, FileRedactionOfSignInSecrets)
{
    const Redaction cases[] = {
        {"password=hunter2&x=1", "password=<redacted>&x=1"},
        {R"(body {"email":"a@b.c","password":"p w"})", R"(body {"email":"a@b.c","password":"<redacted>"})"},
        {R"({"accessToken":"a\"b","refreshToken" : "r","codeVerifier":"v","vaultKey":"k","recoveryKey":"q","user":"u"})",
         R"({"accessToken":"<redacted>","refreshToken" : "<redacted>","codeVerifier":"<redacted>","vaultKey":"<redacted>","recoveryKey":"<redacted>","user":"u"})"},
        {"Authorization: Bearer abc", "Authorization: Bearer <redacted>"},
        {"Cookie: corvath_session_v3=A; corvath_csrf_v3=B", "Cookie: corvath_session_v3=<redacted>; corvath_csrf_v3=<redacted>"},
        {"X-CSRF-Token: B", "X-CSRF-Token: <redacted>"},
        {"callback me.melnor.tavrix:/oauth2redirect/corvath?code=A&state=B", "callback me.melnor.tavrix:/oauth2redirect/corvath?code=<redacted>&state=<redacted>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogRedaction::forFile(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Log, DiagnosticRedaction)
{
    const QString home = test::TestHome::path();
    const Redaction cases[] = {
        {"saved ~/Desktop/a b.png, next; more", "saved <path>, next; more"},
        {"open https://example.com/a?b=c now", "open <url> now"},
        {"HTTP://EXAMPLE.COM", "<url>"},
        {"mail Someone.Else@Example.co.uk today", "mail <email> today"},
        {"id abcdefghijklmnopqrstuvwx end", "id <opaque> end"},
        {"id abcdefghijklmnopqrstuvw end", "id abcdefghijklmnopqrstuvw end"},
        {"b64 QUJDREVGR0hJSktMTU5PUFFSU1RVVldY+/= end", "b64 <opaque>+/= end"},
        {"/Users/name/Library/x.db", "<path>"},
        {"/private/var/folders/x, y", "<path>, y"},
        {"/Volumes/Disk/a", "<path>"},
        {"/home/other/file.txt; x", "<path>; x"},
        {"/root/.config/x", "<path>"},
        {"/media/usb/x", "<path>"},
        {"/mnt/share/x", "<path>"},
        {"/run/media/me/stick/x", "<path>"},
        {"/tmp/tavrix-x/y", "<path>"},
        {"/usr/lib/libx.so", "/usr/lib/libx.so"},
        {"token=secret1 key=2", "token=<redacted> key=<redacted>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogRedaction::forDiagnostics(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
    EXPECT_EQ(LogRedaction::forDiagnostics("wrote " + home + "/Desktop/a.png, done"), QStringLiteral("wrote <path>, done"));
    // The opaque rule is for diagnostics only.
    EXPECT_EQ(LogRedaction::forFile("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
}

// The e-mail rule runs on each run of the characters an address is made of, bounded by the
// longest address; a longer run that holds an "@" goes whole.
TEST(Log, TheEmailRuleWorksOnBoundedRuns)
{
    const QString dotted = QString("a.").repeated(8000);
    const QString local200 = QString("x").repeated(200);
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {"to anna.b@example.org, bo@example.net; x", "to <email>, <email>; x"},
        {"(anna@example.org)", "(<email>)"},
        // The run's neighbours still decide its word boundaries: no boundary after a letter.
        {QString::fromUtf8("\u00E9anna@example.org"), QString::fromUtf8("\u00E9anna@example.org")},
        {QString::fromUtf8("\u00E9an.na@example.org"), QString::fromUtf8("\u00E9an<email>")},
        {"anna@localhost here", "anna@localhost here"},
        {dotted, dotted},
        {local200 + "@example.org", "<email>"},
        {dotted + "@", "<email>"},
        {"a" + QString(QChar(0)) + "@b.cc", "a" + QString(QChar(0)) + "@b.cc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogRedaction::forDiagnostics(c.input), c.expected) << c.input.left(60).toStdString();
}

TEST(LogFile, FirstWriteCreatesOwnerOnlyFileAndFolders)
{
    LogFile file([] { return AppPaths::logFile(); });
    file.append("first\n");
    file.waitUntilWritten();
    EXPECT_EQ(readAll(logPath()), QByteArray("first\n"));
    EXPECT_EQ(logFileMode(logPath()), 0600);
    EXPECT_EQ(logFileMode(test::TestHome::dataFolder() + "/logs"), 0700);
    EXPECT_EQ(logFileMode(test::TestHome::dataFolder()), 0700);
}

TEST(LogFile, AppendsInOrderAndReprotects)
{
    writeRaw(logPath(), "old\n", 0644);
    LogFile file([] { return AppPaths::logFile(); });
    for (int i = 0; i < 50; ++i)
        file.append(QStringLiteral("line %1\n").arg(i));
    file.waitUntilWritten();
    const QList<QByteArray> lines = readAll(logPath()).split('\n');
    ASSERT_EQ(lines.size(), 52);
    EXPECT_EQ(lines[0], "old");
    EXPECT_EQ(lines[50], "line 49");
    EXPECT_EQ(logFileMode(logPath()), 0600);
}

TEST(LogFile, SizeThresholdBothSides)
{
    struct Case {
        qint64 size;
        bool emptied;
    };
    for (const Case c : {Case{2'000'000, false}, Case{2'000'001, true}}) {
        writeRaw(logPath(), QByteArray(c.size, 'x'));
        LogFile file([] { return AppPaths::logFile(); });
        file.append("new\n");
        file.waitUntilWritten();
        const QByteArray content = readAll(logPath());
        if (c.emptied) {
            EXPECT_EQ(content, QByteArray("new\n"));
        } else {
            EXPECT_EQ(content.size(), c.size + 4);
            EXPECT_TRUE(content.endsWith("xnew\n"));
        }
    }
}

TEST(LogFile, LastLinesLimitsAndLineBreaks)
{
    writeRaw(logPath(), QString::fromUtf8("a\n\nb\r\nc\rd\ve\ff\u0085g\u2028h\u2029i\n").toUtf8());
    LogFile file([] { return AppPaths::logFile(); });
    EXPECT_EQ(file.lastLines(0), QStringList());
    EXPECT_EQ(file.lastLines(-3), QStringList());
    EXPECT_EQ(file.lastLines(3), (QStringList{"g", "h", "i"}));
    EXPECT_EQ(file.lastLines(100), (QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
}

TEST(LogFile, UnreadableOrInvalidUtf8GivesNoLines)
{
    LogFile file([] { return AppPaths::logFile(); });
    EXPECT_EQ(file.lastLines(10), QStringList()) << "missing file";
    writeRaw(logPath(), QByteArray("good\n\xff\xfe bad\n"));
    EXPECT_EQ(file.lastLines(10), QStringList());
}

TEST(LogFile, LastLinesSeeEveryQueuedWriteAndClearEmpties)
{
    LogFile file([] { return AppPaths::logFile(); });
    for (int i = 0; i < 20; ++i)
        file.append(QStringLiteral("n%1\n").arg(i));
    EXPECT_EQ(file.lastLines(2), (QStringList{"n18", "n19"}));
    file.clear();
    file.append("after\n");
    EXPECT_EQ(file.lastLines(5), QStringList{"after"});
    file.clear();
    file.waitUntilWritten();
    EXPECT_EQ(readAll(logPath()), QByteArray());
    EXPECT_EQ(logFileMode(logPath()), 0600);
}

TEST(Log, TestProcessWritesNoFileButListenersHearEverything)
{
    test::LogCapture capture;
    Log::event("store", "saved token=abc");
    Log::error("perm", "denied");
    Log::clear();
    EXPECT_EQ(Log::diagnosticLines(10), QStringList());
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_EQ(capture.events(), QStringList{"store: saved token=abc"});
    EXPECT_EQ(capture.errors(), QStringList{"perm: denied"});
}

TEST(Log, DiagnosticLinesAreRedactedFromTheLogFile)
{
    const QString home = test::TestHome::path();
    writeRaw(logPath(), (QString::fromUtf8("2025-03-07 14:05:09.031 \u00B7 [capture] saved ~/Desktop/a.png, ok\n")
                         + "2025-03-07 14:05:10.000 \u2717 [account] GET https://api.example.com/v3 failed\n")
                            .toUtf8());
    EXPECT_EQ(Log::diagnosticLines(1),
              QStringList{QString::fromUtf8("2025-03-07 14:05:10.000 \u2717 [account] GET <url> failed")});
    EXPECT_EQ(Log::diagnosticLines(5).first(), QString::fromUtf8("2025-03-07 14:05:09.031 \u00B7 [capture] saved <path>, ok"));
}
