#include "Platform/Application/XdgAutostartLoginItem.h"

#include "Platform/Files/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tavrix::platform {

namespace {

QString configHome()
{
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QStringLiteral("/.config");
}

// The value of `key` in the [Desktop Entry] group, nothing when absent.
std::optional<QString> entryValue(const QString &text, const QString &key)
{
    bool inGroup = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executable)
    : m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable))
{
}

QString XdgAutostartLoginItem::entryPath()
{
    return configHome() + QStringLiteral("/autostart/me.melnor.tavrix.desktop");
}

QString XdgAutostartLoginItem::execValue(const QString &program)
{
    // Inside double quotes, ", `, $ and \ take a backslash; "%" is a field code and doubles.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Then the escapes of every string value of the file.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

LoginItemStatus XdgAutostartLoginItem::status()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return LoginItemStatus::notRegistered;
    const QString text = QString::fromUtf8(file.readAll());
    if (entryValue(text, QStringLiteral("Hidden")) == QLatin1String("true")
        || entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return LoginItemStatus::notRegistered;
    if (entryValue(text, QStringLiteral("Exec")) != execValue(m_executable))
        return LoginItemStatus::notFound;
    return LoginItemStatus::enabled;
}

std::optional<QString> XdgAutostartLoginItem::registerItem()
{
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tavrix\n"
                                         "Comment=Desktop tools behind one keyboard\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(m_executable));
    return AtomicFile::write(entryPath(), entry.toUtf8(), 0600);
}

std::optional<QString> XdgAutostartLoginItem::unregisterItem()
{
    const QByteArray path = QFile::encodeName(entryPath());
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return std::nullopt;
    return QStringLiteral("Cannot remove %1: %2").arg(entryPath(), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace tavrix::platform
