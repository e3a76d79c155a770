#include "DAVev/Hotkey/TokenKeyNames.h"

#include <QHash>

namespace tavrix::TokenKeyNames {

namespace {

// One row of the alphanumeric block: its keys from the left, and the XKB prefix of the row.
void addRow(std::vector<std::pair<QString, QByteArray>> &rows, const char *keys, const char *prefix)
{
    for (int i = 0; keys[i]; ++i)
        rows.emplace_back(QString(QLatin1Char(keys[i])), prefix + QByteArray::number(i + 1).rightJustified(2, '0'));
}

std::vector<std::pair<QString, QByteArray>> buildTable()
{
    std::vector<std::pair<QString, QByteArray>> rows;
    addRow(rows, "1234567890-=", "AE");
    addRow(rows, "QWERTYUIOP[]", "AD");
    addRow(rows, "ASDFGHJKL;'", "AC");
    addRow(rows, "ZXCVBNM,./", "AB");
    const std::pair<const char *, const char *> others[] = {
        {"\\", "BKSL"}, {"`", "TLDE"},  {"Left", "LEFT"}, {"Right", "RGHT"},
        {"Up", "UP"},   {"Down", "DOWN"}, {"Space", "SPCE"},
    };
    for (const auto &[token, name] : others)
        rows.emplace_back(QString::fromLatin1(token), QByteArray(name));
    return rows;
}

} // namespace

const std::vector<std::pair<QString, QByteArray>> &table()
{
    static const auto rows = buildTable();
    return rows;
}

QString token(const QByteArray &keyName)
{
    static const auto byName = [] {
        QHash<QByteArray, QString> map;
        for (const auto &[token, name] : table())
            map.insert(name, token);
        return map;
    }();
    return byName.value(keyName);
}

QByteArray keyName(const QString &token)
{
    for (const auto &[candidate, name] : table())
        if (candidate == token)
            return name;
    return {};
}

} // namespace tavrix::TokenKeyNames
