#include "DAVev/Core/DesktopEntry.h"

#include <QFile>

namespace tavrix {

namespace {

QString unescaped(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        default: out += next; break;
        }
    }
    return out;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    if (!text.contains("[Desktop Entry]"))
        return std::nullopt;
    return parse(text);
}

DesktopEntry DesktopEntry::parse(const QByteArray &text)
{
    DesktopEntry entry;
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(text).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[')) {
            inGroup = trimmed == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (!inGroup || equals <= 0)
            continue;
        const QString key = trimmed.left(equals).trimmed();
        // The first definition of a key counts.
        if (!entry.m_values.contains(key))
            entry.m_values.insert(key, unescaped(trimmed.mid(equals + 1).trimmed()));
    }
    return entry;
}

QString DesktopEntry::value(const QString &key) const
{
    return m_values.value(key);
}

QString DesktopEntry::localized(const QString &key, const QStringList &locales) const
{
    for (const QString &locale : locales) {
        const auto found = m_values.constFind(key + u'[' + locale + u']');
        if (found != m_values.constEnd() && !found->isEmpty())
            return *found;
    }
    return value(key);
}

bool DesktopEntry::flag(const QString &key) const
{
    return value(key) == QStringLiteral("true");
}

bool DesktopEntry::isListedApplication() const
{
    const bool startable = !value(QStringLiteral("Exec")).isEmpty() || flag(QStringLiteral("DBusActivatable"));
    return value(QStringLiteral("Type")) == QStringLiteral("Application") && !flag(QStringLiteral("NoDisplay")) &&
           !flag(QStringLiteral("Hidden")) && startable && !value(QStringLiteral("Name")).isEmpty();
}

QStringList DesktopEntry::localesFor(const QString &code)
{
    if (code == QStringLiteral("zh-Hans"))
        return {QStringLiteral("zh_CN"), QStringLiteral("zh_Hans"), QStringLiteral("zh_SG"), QStringLiteral("zh")};
    if (code == QStringLiteral("zh-Hant"))
        return {QStringLiteral("zh_TW"), QStringLiteral("zh_Hant"), QStringLiteral("zh_HK"), QStringLiteral("zh")};
    const qsizetype dash = code.indexOf(u'-');
    if (dash > 0)
        return {QString(code).replace(u'-', u'_'), code.left(dash)};
    return {code};
}

} // namespace tavrix
