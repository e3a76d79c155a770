#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace tavrix::test {

namespace {

QString tool()
{
    // Built beside the key driver.
    return QFileInfo(test::xtestKeysProgram()).dir().filePath(QStringLiteral("tavrix-clipboard-owner"));
}

QStringList argumentsFor(const QStringList &targets, bool primary, int requests)
{
    QStringList arguments = targets;
    if (requests > 0)
        arguments = QStringList{QStringLiteral("--requests"), QString::number(requests)} + arguments;
    if (primary)
        arguments.prepend(QStringLiteral("--primary"));
    return arguments;
}

} // namespace

ClipboardOwner::ClipboardOwner(const QStringList &targets, bool primary, int requests)
    : ClipboardOwner(argumentsFor(targets, primary, requests), nullptr)
{
}

std::unique_ptr<ClipboardOwner> ClipboardOwner::silent()
{
    return std::unique_ptr<ClipboardOwner>(new ClipboardOwner({QStringLiteral("--silent")}, nullptr));
}

std::unique_ptr<ClipboardOwner> ClipboardOwner::refusing()
{
    return std::unique_ptr<ClipboardOwner>(new ClipboardOwner({QStringLiteral("--refusing")}, nullptr));
}

ClipboardOwner::ClipboardOwner(const QStringList &arguments, std::nullptr_t)
{
    m_process.start(tool(), arguments);
    static_cast<void>(QTest::qWaitFor(
        [&] {
            readLines();
            return m_owned || m_process.state() == QProcess::NotRunning;
        },
        20000));
}

ClipboardOwner::~ClipboardOwner()
{
    m_process.kill();
    m_process.waitForFinished();
}

void ClipboardOwner::readLines()
{
    m_process.waitForReadyRead(0);
    while (m_process.canReadLine()) {
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (line == QLatin1String("owned"))
            m_owned = true;
        else if (line.startsWith(QLatin1String("served ")))
            m_served << line.mid(7);
        else if (line == QLatin1String("left"))
            m_left = true;
    }
}

bool ClipboardOwner::waitUntilServed(const QString &target, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            readLines();
            return m_served.contains(target);
        },
        timeoutMs);
}

bool ClipboardOwner::waitUntilLeft(int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            readLines();
            return m_left && m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
}

std::optional<QByteArray> ClipboardOwner::read(const QString &target, bool primary)
{
    QProcess reader;
    reader.start(tool(), {primary ? QStringLiteral("--read-primary") : QStringLiteral("--read"), target});
    // The owner may be this process: its event loop must run to answer.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 20000)) {
        reader.kill();
        reader.waitForFinished();
        return std::nullopt;
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return std::nullopt;
    return reader.readAllStandardOutput();
}

} // namespace tavrix::test
