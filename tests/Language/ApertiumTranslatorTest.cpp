#include "Platform/Language/ApertiumTranslator.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>

namespace tavrix::test {
namespace {

using platform::ApertiumTranslator;
using platform::CancellationToken;
using platform::EngineFailed;
using platform::PairUnavailable;
using platform::Translated;
using platform::TranslationOutcome;

struct Collected {
    bool finished = false;
    std::optional<TranslationOutcome> outcome;
};

QCoro::Task<void> collect(QCoro::Task<std::optional<TranslationOutcome>> task, std::shared_ptr<Collected> into)
{
    into->outcome = co_await std::move(task);
    into->finished = true;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool reaped(qint64 pid)
{
    // A zombie still answers signal 0; only a reaped process is gone.
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

// A program standing in for `apertium`: it records its arguments, its stdin and its process id
// in its folder, then does what `behaviour` says.
class ApertiumTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("data/modes")));
        writeFile(QStringLiteral("data/modes/spa-eng.mode"), "spa-eng pipeline\n");
        writeFile(QStringLiteral("apertium"), "#!/bin/sh\n"
                                              "dir=$(dirname \"$0\")\n"
                                              "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                                              "cat > \"$dir/stdin\"\n"
                                              "echo $$ > \"$dir/pid\"\n"
                                              ". \"$dir/behaviour\"\n");
        QFile::setPermissions(path(QStringLiteral("apertium")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void behave(const QByteArray &script) { writeFile(QStringLiteral("behaviour"), script); }

    std::shared_ptr<Collected> start(const QString &text, const QString &source = QStringLiteral("es"),
                                     const QString &target = QStringLiteral("en"))
    {
        auto into = std::make_shared<Collected>();
        collect(translator.translate(text, source, target, cancel), into);
        return into;
    }
    static void settle(const Collected &run) { QTRY_VERIFY_WITH_TIMEOUT(run.finished, 10000); }
    qint64 enginePid()
    {
        [this] { QTRY_VERIFY_WITH_TIMEOUT(!readAll(path(QStringLiteral("pid"))).isEmpty(), 10000); }();
        return readAll(path(QStringLiteral("pid"))).trimmed().toLongLong();
    }

    QTemporaryDir folder;
    ManualScheduler scheduler;
    CancellationToken cancel;
    ApertiumTranslator::Locations locations{path(QStringLiteral("apertium")), path(QStringLiteral("data"))};
    ApertiumTranslator translator{scheduler, [this] { return locations; }};
};

TEST_F(ApertiumTranslatorTest, PassesExactlyTheArgumentVectorAndTheTextThroughStdinAndReturnsTheOutputUnchanged)
{
    behave("printf 'The cat \\342\\200\\223 sleeps\\nOn two lines'\n");
    const QString text = QStringLiteral("El gato; $(rm -rf x) `id` ^duerme$\nen dos líneas");
    auto run = start(text);
    settle(*run);
    EXPECT_EQ(readAll(path(QStringLiteral("args"))),
              QStringLiteral("-d\n%1\n-u\n-f\ntxt\nspa-eng\n").arg(path(QStringLiteral("data"))).toUtf8());
    EXPECT_EQ(readAll(path(QStringLiteral("stdin"))), text.toUtf8());
    ASSERT_TRUE(run->outcome);
    ASSERT_TRUE(std::holds_alternative<Translated>(*run->outcome));
    EXPECT_EQ(std::get<Translated>(*run->outcome).text, QStringLiteral("The cat – sleeps\nOn two lines"));
}

TEST_F(ApertiumTranslatorTest, AFailingEngineGivesItsFirstErrorLine)
{
    behave("echo 'Error: Mode spa-eng does not exist.' >&2\necho 'more detail' >&2\nexit 1\n");
    auto run = start(QStringLiteral("Hola"));
    settle(*run);
    ASSERT_TRUE(run->outcome);
    ASSERT_TRUE(std::holds_alternative<EngineFailed>(*run->outcome));
    EXPECT_EQ(std::get<EngineFailed>(*run->outcome).reason, EngineFailed::Reason::engine);
    EXPECT_EQ(std::get<EngineFailed>(*run->outcome).message, QStringLiteral("Error: Mode spa-eng does not exist."));
}

TEST_F(ApertiumTranslatorTest, OutputOverFourMebibytesIsAFailureAndStopsTheEngine)
{
    behave("exec head -c 5000000 /dev/zero\n");
    auto run = start(QStringLiteral("Hola"));
    settle(*run);
    ASSERT_TRUE(run->outcome);
    ASSERT_TRUE(std::holds_alternative<EngineFailed>(*run->outcome));
    EXPECT_EQ(std::get<EngineFailed>(*run->outcome).reason, EngineFailed::Reason::engine);
}

struct UnavailableCase {
    QString source;
    QString target;
    bool modeInstalled;
    QString package;
};

class UnavailablePairs : public ApertiumTranslatorTest, public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(UnavailablePairs, NameThePairAndThePackageThatWouldTranslateIt)
{
    if (!GetParam().modeInstalled)
        QFile::remove(path(QStringLiteral("data/modes/spa-eng.mode")));
    auto run = start(QStringLiteral("texto"), GetParam().source, GetParam().target);
    ASSERT_TRUE(run->finished) << "nothing is started for a pair that is not there";
    ASSERT_TRUE(run->outcome);
    ASSERT_TRUE(std::holds_alternative<PairUnavailable>(*run->outcome));
    const auto &unavailable = std::get<PairUnavailable>(*run->outcome);
    EXPECT_EQ(unavailable.source, GetParam().source);
    EXPECT_EQ(unavailable.target, GetParam().target);
    EXPECT_EQ(unavailable.package, GetParam().package);
    const QList<platform::LanguagePair> installed =
        GetParam().modeInstalled ? QList<platform::LanguagePair>{{QStringLiteral("es"), QStringLiteral("en")}}
                                 : QList<platform::LanguagePair>{};
    EXPECT_EQ(unavailable.installed, installed);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("args"))));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, UnavailablePairs,
    ::testing::Values(UnavailableCase{QStringLiteral("es"), QStringLiteral("en"), false, QStringLiteral("apertium-eng-spa")},
                      UnavailableCase{QStringLiteral("hr"), QStringLiteral("en"), true, QStringLiteral("apertium-hbs-eng")},
                      UnavailableCase{QStringLiteral("es"), QStringLiteral("ja"), true, QString()},
                      UnavailableCase{QStringLiteral("zh-Hans"), QStringLiteral("en"), true, QString()},
                      UnavailableCase{QStringLiteral("en"), QStringLiteral("zh-Hans"), true, QString()}));

TEST_F(ApertiumTranslatorTest, WithoutTheProgramSaysApertiumIsMissing)
{
    locations.program.clear();
    auto run = start(QStringLiteral("Hola"));
    ASSERT_TRUE(run->finished);
    ASSERT_TRUE(run->outcome);
    ASSERT_TRUE(std::holds_alternative<EngineFailed>(*run->outcome));
    EXPECT_EQ(std::get<EngineFailed>(*run->outcome).reason, EngineFailed::Reason::noEngineProgram);
}

TEST_F(ApertiumTranslatorTest, ThirtySilentSecondsTimeOutAndStopTheEngine)
{
    behave("exec sleep 600\n");
    auto run = start(QStringLiteral("Hola"));
    const qint64 pid = enginePid();
    scheduler.advance(29.9);
    EXPECT_FALSE(run->finished);
    scheduler.advance(0.1);
    ASSERT_TRUE(run->finished);
    ASSERT_TRUE(run->outcome);
    ASSERT_TRUE(std::holds_alternative<EngineFailed>(*run->outcome));
    EXPECT_EQ(std::get<EngineFailed>(*run->outcome).reason, EngineFailed::Reason::timedOut);
    QTRY_VERIFY_WITH_TIMEOUT(reaped(pid), 10000);
}

TEST_F(ApertiumTranslatorTest, CancelDeliversNothingAndReapsTheEngine)
{
    behave("exec sleep 600\n");
    auto run = start(QStringLiteral("Hola"));
    const qint64 pid = enginePid();
    cancel.cancel();
    ASSERT_TRUE(run->finished);
    EXPECT_FALSE(run->outcome);
    QTRY_VERIFY_WITH_TIMEOUT(reaped(pid), 10000);
    scheduler.advance(ApertiumTranslator::timeoutSeconds);
    EXPECT_FALSE(run->outcome) << "the time-out of a cancelled run is gone";
}

TEST_F(ApertiumTranslatorTest, AnEngineIgnoringTheTerminationIsKilledOneSecondLater)
{
    behave("trap '' TERM\nexec sleep 600\n");
    auto run = start(QStringLiteral("Hola"));
    const qint64 pid = enginePid();
    cancel.cancel();
    QTest::qWait(200);
    EXPECT_FALSE(reaped(pid));
    scheduler.advance(ApertiumTranslator::killGraceSeconds);
    QTRY_VERIFY_WITH_TIMEOUT(reaped(pid), 10000);
}

struct EngineCase {
    QString text;
    QString expected;
};

class RealEngine : public ::testing::TestWithParam<EngineCase> {};

TEST_P(RealEngine, TranslatesSpanishIntoEnglishLeavingMarkupAndStreamCharactersAlone)
{
    ManualScheduler scheduler;
    CancellationToken cancel;
    ApertiumTranslator translator(scheduler);
    auto run = std::make_shared<Collected>();
    collect(translator.translate(GetParam().text, QStringLiteral("es"), QStringLiteral("en"), cancel), run);
    QTRY_VERIFY_WITH_TIMEOUT(run->finished, 20000);
    ASSERT_TRUE(run->outcome);
    ASSERT_TRUE(std::holds_alternative<Translated>(*run->outcome)) << "bootstrap installs apertium-eng-spa";
    EXPECT_EQ(std::get<Translated>(*run->outcome).text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, RealEngine,
    ::testing::Values(EngineCase{QStringLiteral("El gato duerme en la casa grande y el perro come"),
                                 QStringLiteral("The cat sleeps in the big house and the dog eats")},
                      EngineCase{QStringLiteral("La casa es grande.\nEl perro come."),
                                 QStringLiteral("The house is big.\nThe dog eats.")},
                      EngineCase{QStringLiteral("El [gato] <b> & \"x\" \\ y"),
                                 QStringLiteral("The [cat] <b> & \"x\" \\ and")},
                      EngineCase{QStringLiteral("El gato ^come$"), QStringLiteral("The cat ^eats$")}));

} // namespace
} // namespace tavrix::test
