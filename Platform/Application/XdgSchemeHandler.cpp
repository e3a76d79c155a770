#include "Platform/Application/XdgSchemeHandler.h"

#include "Platform/Application/XdgAutostartLoginItem.h"
#include "Platform/Files/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace tavrix::platform {

namespace {

QString dataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// xdg-open without a desktop environment runs the Exec line's first word as written, quotes and
// all, so a program path is quoted only when it holds a character the entry rules reserve.
QString execProgram(const QString &program)
{
    static const QRegularExpression reserved(QStringLiteral("[\\s\"'\\\\<>~|&;$*?#()`%]"));
    return program.contains(reserved) ? XdgAutostartLoginItem::execValue(program) : program;
}

} // namespace

XdgSchemeHandler::XdgSchemeHandler(QString entryName, QString scheme, QString executable)
    : m_entryName(std::move(entryName)), m_scheme(std::move(scheme)),
      m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable))
{
}

QString XdgSchemeHandler::entryPath() const
{
    return dataHome() + QStringLiteral("/applications/") + m_entryName;
}

std::optional<QString> XdgSchemeHandler::ensureRegistered() const
{
    if (std::optional<QString> error = writeEntry())
        return error;
    return makeDefault();
}

std::optional<QString> XdgSchemeHandler::writeEntry() const
{
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Tavrix\n"
                                            "NoDisplay=true\n"
                                            "Exec=%1 %u\n"
                                            "Terminal=false\n"
                                            "MimeType=x-scheme-handler/%2;\n")
                                 .arg(execProgram(m_executable), m_scheme)
                                 .toUtf8();
    QFile existing(entryPath());
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return std::nullopt;
    if (std::optional<QString> error = AtomicFile::ensureFolder(dataHome() + QStringLiteral("/applications")))
        return error;
    return AtomicFile::write(entryPath(), entry, 0600);
}

std::optional<QString> XdgSchemeHandler::makeDefault() const
{
    const QByteArray type = "x-scheme-handler/" + m_scheme.toUtf8();
    g_autoptr(GDesktopAppInfo) application = g_desktop_app_info_new_from_filename(QFile::encodeName(entryPath()).constData());
    if (!application)
        return QStringLiteral("the handler entry %1 is not usable").arg(entryPath());
    g_autoptr(GAppInfo) current = g_app_info_get_default_for_type(type.constData(), FALSE);
    if (current && g_app_info_equal(current, G_APP_INFO(application)))
        return std::nullopt;
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(application), type.constData(), &error))
        return QStringLiteral("cannot make %1 the handler of %2: %3").arg(m_entryName, QString::fromLatin1(type), QString::fromUtf8(error->message));
    return std::nullopt;
}

} // namespace tavrix::platform
