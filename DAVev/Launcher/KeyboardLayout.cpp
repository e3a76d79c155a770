#include "DAVev/Launcher/KeyboardLayout.h"

#include "DAVev/Binding/KeyCode.h"

#include <QStringList>

namespace tavrix {

QString KeyCap::display() const
{
    return KeyCode::display(token);
}

namespace KeyboardLayout {

namespace {

QList<KeyCap> caps(const QStringList &tokens)
{
    QList<KeyCap> result;
    result.reserve(tokens.size());
    for (const QString &token : tokens)
        result.append(KeyCap{token});
    return result;
}

} // namespace

const QList<QList<KeyCap>> &rows()
{
    static const QList<QList<KeyCap>> table = {
        caps({"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "="}),
        caps({"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]"}),
        caps({"A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'"}),
        caps({"Z", "X", "C", "V", "B", "N", "M", ",", ".", "/"}),
    };
    return table;
}

qreal keyWidth(int row)
{
    return row == 0 ? numberKeyWidth : keyUnit;
}

qreal rowHeight(int row)
{
    return keyWidth(row);
}

QSizeF contentSize()
{
    const auto &keyRows = rows();
    const qsizetype widest = keyRows.front().size();
    const qreal width = 2 * padding + widest * keyWidth(0) + (widest - 1) * gap;
    qreal height = 2 * padding + headerHeight + (keyRows.size() - 1) * gap + stemGap + keyHeight;
    for (int row = 0; row < keyRows.size(); ++row)
        height += rowHeight(row);
    return {width, height};
}

} // namespace KeyboardLayout

} // namespace tavrix
