#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// The "[Desktop Entry]" group of a freedesktop .desktop file: what the launcher needs to list
// an application and to find its icon.
class DesktopEntry {
public:
    // Nothing when the file cannot be read or has no "[Desktop Entry]" group.
    static std::optional<DesktopEntry> read(const QString &path);
    static DesktopEntry parse(const QByteArray &text);

    // The value with its escapes (\s \n \t \r \\) resolved; empty when absent.
    QString value(const QString &key) const;
    // The first of `locales` ("de_DE", "de") that has a "key[locale]", else the plain key.
    QString localized(const QString &key, const QStringList &locales) const;
    bool flag(const QString &key) const;

    // An application that menus show and that can be started.
    bool isListedApplication() const;

    // The locale suffixes, most specific first, under which texts of the app language
    // `code` (such as "zh-Hans" or "pt-BR") are written.
    static QStringList localesFor(const QString &code);

private:
    QHash<QString, QString> m_values;
};

} // namespace tavrix
