#include "tests/Support/AppProcess.h"
#include "tests/Support/Patience.h"
#include "tests/Support/FakeStatusNotifierWatcher.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/XDisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using tavrix::test::AppProcess;
using tavrix::test::FakeStatusNotifierWatcher;
using tavrix::test::PrivateBus;
using tavrix::test::XDisplay;

namespace {

using tavrix::test::patienceMs;

bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// An installed layout of its own: bin/tavrix beside share/tavrix/DAVev_DAVev.bundle, whose
// Info.json is the built one with the web-service keys replaced. The installed bundle is found
// first, so the product needs no switch for the test.
class ServiceEnvironmentX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString built = QFileInfo(tavrix::test::tavrixExecutable()).path() + QStringLiteral("/DAVev_DAVev.bundle");
        ASSERT_TRUE(QDir().mkpath(m_install.path() + "/bin"));
        ASSERT_TRUE(QFile::copy(tavrix::test::tavrixExecutable(), executable()));
        ASSERT_TRUE(copyFolder(built, bundle()));
    }

    void TearDown() override
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(patienceMs);
        }
    }

    QString executable() const { return m_install.path() + "/bin/tavrix"; }
    QString bundle() const { return m_install.path() + "/share/tavrix/DAVev_DAVev.bundle"; }

    void configure(const QJsonObject &keys)
    {
        QFile file(bundle() + "/Info.json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        info.remove("TavrixAPIBaseURL");
        for (auto it = keys.begin(); it != keys.end(); ++it)
            info.insert(it.key(), it.value());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(info).toJson());
    }

    void start(const QString &apiBase)
    {
        QProcessEnvironment environment = AppProcess::sessionEnvironment(m_runtime.path(), m_bus.address());
        environment.insert("TAVRIX_API_BASE", apiBase);
        m_app.setProgram(executable());
        m_app.setProcessEnvironment(environment);
        m_app.start();
        ASSERT_TRUE(m_app.waitForStarted(patienceMs)) << m_app.errorString().toStdString();
    }

    // The exit code once the process ends by itself; nothing when it keeps running.
    std::optional<int> exitCode()
    {
        if (!m_app.waitForFinished(patienceMs) || m_app.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return m_app.exitCode();
    }

    XDisplay m_display;
    QTemporaryDir m_runtime;
    QTemporaryDir m_install;
    PrivateBus m_bus;
    FakeStatusNotifierWatcher m_watcher{m_bus.connect()};
    QProcess m_app;
};

} // namespace

TEST_F(ServiceEnvironmentX11, AConfigurationThatNamesNoSafeDeploymentStopsTheStart)
{
    struct Case {
        QJsonObject keys;
        QString apiBase;
        QByteArray named;
    };
    const Case cases[] = {
        {{{"TavrixAPIEnvironment", "Staging"}}, "https://dev.example.com", "TavrixAPIBaseURL"},
        {{{"TavrixAPIEnvironment", "development"}, {"TavrixAPIBaseURL", "https://s.example.com"}}, "http://127.0.0.1:1", "https"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        ASSERT_NO_FATAL_FAILURE(configure(c.keys));
        ASSERT_NO_FATAL_FAILURE(start(c.apiBase));
        EXPECT_EQ(exitCode(), 78);
        const QByteArray errors = m_app.readAllStandardError();
        EXPECT_TRUE(errors.contains(c.named)) << errors.toStdString();
        EXPECT_TRUE(m_watcher.registeredItems().isEmpty()) << "it stopped before building anything";
    }
}

TEST_F(ServiceEnvironmentX11, ProductionStartsWhateverTheDevelopmentVariableHolds)
{
    ASSERT_NO_FATAL_FAILURE(configure({{"TavrixAPIEnvironment", "production"}}));
    ASSERT_NO_FATAL_FAILURE(start("not even a URL"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_watcher.registeredItems().isEmpty(); }, patienceMs))
        << "no status item registered";
    m_app.terminate();
    EXPECT_EQ(exitCode(), 0);
}
