#pragma once

#include <QHashFunctions>
#include <QList>
#include <QSizeF>
#include <QString>

namespace tavrix {

// One key of the launcher keyboard rows, identified by its key token.
struct KeyCap {
    QString token;

    const QString &id() const { return token; }
    // The text printed on the cap.
    QString display() const;

    bool operator==(const KeyCap &other) const = default;
};

inline size_t qHash(const KeyCap &cap, size_t seed = 0)
{
    return qHash(cap.token, seed);
}

// The fixed geometry of the launcher keyboard, in points.
namespace KeyboardLayout {

inline const QString spaceToken = QStringLiteral("Space");
inline constexpr qreal keyUnit = 75;
inline constexpr qreal numberKeyWidth = 85;
inline constexpr qreal keyHeight = 75;
inline constexpr qreal gap = 14;
inline constexpr qreal rowIndents[] = {0, 42, 75, 120};
inline constexpr qreal padding = 36;
inline constexpr qreal headerHeight = 75;
inline constexpr qreal stemGap = 23;
inline constexpr qreal spaceWidth = 610;

// The four key rows, top to bottom, each left to right. The bottom row (Option keys, Space,
// arrows) is composed by the panel view and is not part of them.
const QList<QList<KeyCap>> &rows();
// Caps are square: the number row is 85, every other row 75.
qreal keyWidth(int row);
qreal rowHeight(int row);
// The unscaled content size of the launcher panel.
QSizeF contentSize();

} // namespace KeyboardLayout

} // namespace tavrix
