#pragma once

#include <QProcess>

#include <stdexcept>

namespace tavrix::bench {

// A helper process of a bench's private session (display, window manager, sound server), ended
// when the bench ends. Failures throw std::runtime_error with what went wrong.
class HelperProcess {
public:
    static constexpr int patienceMs = 20000;

    HelperProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(patienceMs))
            throw std::runtime_error(QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString()).toStdString());
    }
    ~HelperProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // The first line the process prints, e.g. the display number of `Xvfb -displayfd 1`.
    QString firstLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(patienceMs))
                throw std::runtime_error(QStringLiteral("%1 printed nothing").arg(m_process.program()).toStdString());
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
};

} // namespace tavrix::bench
