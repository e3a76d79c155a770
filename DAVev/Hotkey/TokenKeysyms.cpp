#include "DAVev/Hotkey/TokenKeysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QHash>

namespace tavrix::TokenKeysyms {

namespace {

std::vector<std::pair<QString, std::uint32_t>> buildTable()
{
    std::vector<std::pair<QString, std::uint32_t>> rows;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        rows.emplace_back(QString(QLatin1Char(letter)), XKB_KEY_a + static_cast<std::uint32_t>(letter - 'A'));
    for (char digit = '0'; digit <= '9'; ++digit)
        rows.emplace_back(QString(QLatin1Char(digit)), XKB_KEY_0 + static_cast<std::uint32_t>(digit - '0'));
    const std::pair<const char *, std::uint32_t> others[] = {
        {"-", XKB_KEY_minus},        {"=", XKB_KEY_equal},     {"[", XKB_KEY_bracketleft},
        {"]", XKB_KEY_bracketright}, {";", XKB_KEY_semicolon}, {"'", XKB_KEY_apostrophe},
        {",", XKB_KEY_comma},        {".", XKB_KEY_period},    {"/", XKB_KEY_slash},
        {"\\", XKB_KEY_backslash},   {"`", XKB_KEY_grave},     {"Left", XKB_KEY_Left},
        {"Right", XKB_KEY_Right},    {"Up", XKB_KEY_Up},       {"Down", XKB_KEY_Down},
        {"Space", XKB_KEY_space},
    };
    for (const auto &[token, keysym] : others)
        rows.emplace_back(QString::fromLatin1(token), keysym);
    return rows;
}

} // namespace

const std::vector<std::pair<QString, std::uint32_t>> &table()
{
    static const auto rows = buildTable();
    return rows;
}

QString token(std::uint32_t keysym)
{
    static const auto byKeysym = [] {
        QHash<std::uint32_t, QString> map;
        for (const auto &[token, sym] : table())
            map.insert(sym, token);
        return map;
    }();
    return byKeysym.value(keysym);
}

std::uint32_t keysym(const QString &token)
{
    static const auto byToken = [] {
        QHash<QString, std::uint32_t> map;
        for (const auto &[name, sym] : table())
            map.insert(name, sym);
        return map;
    }();
    return byToken.value(token, 0);
}

} // namespace tavrix::TokenKeysyms
