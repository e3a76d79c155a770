#pragma once

#include "DAVev/Authenticator/VaultAccount.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tavrix {

// One account row of the authenticator's list, and its countdown ring: what it shows for an
// instant and how it is drawn. Every code is computed for the store's tick, never the clock.
class AuthRow {
public:
    static constexpr double height = 46;
    static constexpr double radius = 10;
    static constexpr double padding = 10;
    static constexpr double tileSide = 30;
    static constexpr double ringSide = 18;
    static constexpr double ringLine = 2;
    static constexpr double gap = 11;
    // At or below this many seconds a code counts as running out.
    static constexpr qint64 runningOut = 10;
    static QColor copiedGreen() { return QColor::fromRgbF(0.37f, 0.84f, 0.6f); }

    // What a row shows at one instant. A damaged record (a period below 1) has no code.
    struct Face {
        QString code;             // ungrouped; empty for a damaged record
        std::optional<qint64> seconds; // time-based only
        double progress = 0;
        bool operator==(const Face &) const = default;
    };
    static Face face(const OTPAccount &account, double tick);
    static bool runsOut(const Face &face) { return face.seconds && *face.seconds <= runningOut; }

    static QString grouped(const QString &code);
    // The issuer when present and not empty, else the account name.
    static QString title(const OTPAccount &account);
    // The account name, only beside a non-empty issuer.
    static std::optional<QString> subtitle(const OTPAccount &account);
    // Upper-cased first character of the title; "?" when the title is empty.
    static QString initial(const OTPAccount &account);
    static std::optional<QString> tileName(const OTPAccount &account);

    // Parts of a row rectangle that change on their own: the code (or the copied mark) and the ring.
    static QRectF codeRect(const QRectF &row);
    static QRectF ringRect(const QRectF &row);

    struct Look {
        bool hovering = false;
        bool copied = false;
        double ringProgress = 0; // as drawn now, animated
        // The code being replaced and how far its fade has gone, 0...1.
        QString fadingCode;
        double fade = 1;
        // The part of the row a repaint needs; the parts outside it are not drawn. None: all.
        std::optional<QRectF> exposed;
    };
    static void paint(QPainter &painter, const QRectF &row, const VaultAccount &account, const Face &face, const Look &look);
    static void paintRing(QPainter &painter, const QRectF &ring, double progress, qint64 seconds);
};

} // namespace tavrix
