#include "DAVev/Binding/KeyCode.h"

namespace tavrix {

const QList<KeyCode::Entry> &KeyCode::carbon()
{
    static const QList<Entry> table{
        {QStringLiteral("A"), 0},      {QStringLiteral("B"), 11},     {QStringLiteral("C"), 8},
        {QStringLiteral("D"), 2},      {QStringLiteral("E"), 14},     {QStringLiteral("F"), 3},
        {QStringLiteral("G"), 5},      {QStringLiteral("H"), 4},      {QStringLiteral("I"), 34},
        {QStringLiteral("J"), 38},     {QStringLiteral("K"), 40},     {QStringLiteral("L"), 37},
        {QStringLiteral("M"), 46},     {QStringLiteral("N"), 45},     {QStringLiteral("O"), 31},
        {QStringLiteral("P"), 35},     {QStringLiteral("Q"), 12},     {QStringLiteral("R"), 15},
        {QStringLiteral("S"), 1},      {QStringLiteral("T"), 17},     {QStringLiteral("U"), 32},
        {QStringLiteral("V"), 9},      {QStringLiteral("W"), 13},     {QStringLiteral("X"), 7},
        {QStringLiteral("Y"), 16},     {QStringLiteral("Z"), 6},      {QStringLiteral("0"), 29},
        {QStringLiteral("1"), 18},     {QStringLiteral("2"), 19},     {QStringLiteral("3"), 20},
        {QStringLiteral("4"), 21},     {QStringLiteral("5"), 23},     {QStringLiteral("6"), 22},
        {QStringLiteral("7"), 26},     {QStringLiteral("8"), 28},     {QStringLiteral("9"), 25},
        {QStringLiteral("-"), 27},     {QStringLiteral("="), 24},     {QStringLiteral("["), 33},
        {QStringLiteral("]"), 30},     {QStringLiteral(";"), 41},     {QStringLiteral("'"), 39},
        {QStringLiteral(","), 43},     {QStringLiteral("."), 47},     {QStringLiteral("/"), 44},
        {QStringLiteral("\\"), 42},    {QStringLiteral("`"), 50},     {QStringLiteral("Left"), 123},
        {QStringLiteral("Right"), 124}, {QStringLiteral("Up"), 126},  {QStringLiteral("Down"), 125},
        {QStringLiteral("Space"), 49},
    };
    return table;
}

const QHash<quint32, QString> &KeyCode::tokenForCarbon()
{
    static const QHash<quint32, QString> inverse = [] {
        QHash<quint32, QString> byCode;
        for (const Entry &entry : carbon())
            byCode.insert(entry.code, entry.token);
        return byCode;
    }();
    return inverse;
}

std::optional<quint32> KeyCode::carbonCode(const QString &token)
{
    for (const Entry &entry : carbon()) {
        if (entry.token == token)
            return entry.code;
    }
    return std::nullopt;
}

std::optional<QString> KeyCode::token(quint32 carbonCode)
{
    const auto found = tokenForCarbon().constFind(carbonCode);
    if (found == tokenForCarbon().constEnd())
        return std::nullopt;
    return *found;
}

bool KeyCode::isValid(const QString &token)
{
    return carbonCode(token).has_value();
}

QString KeyCode::display(const QString &token)
{
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("Left"), QStringLiteral("←")},  {QStringLiteral("Right"), QStringLiteral("→")},
        {QStringLiteral("Up"), QStringLiteral("↑")},    {QStringLiteral("Down"), QStringLiteral("↓")},
        {QStringLiteral("Space"), QStringLiteral("␣")},
    };
    return glyphs.value(token, token);
}

} // namespace tavrix
