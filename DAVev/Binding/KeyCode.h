#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tavrix {

// The launcher's 52 key tokens ("A"–"Z", "0"–"9", punctuation, the arrows, "Space") and their
// virtual key codes: the code of the key position on an ANSI keyboard, whatever character the
// current layout puts there. Tokens compare exactly, so "a" is not a token.
class KeyCode {
public:
    struct Entry {
        QString token;
        quint32 code;
    };

    // Token to code, in defining order: letters, digits, punctuation, arrows, space.
    static const QList<Entry> &carbon();
    // Code to token, the inverse of `carbon`.
    static const QHash<quint32, QString> &tokenForCarbon();

    static std::optional<quint32> carbonCode(const QString &token);
    static std::optional<QString> token(quint32 carbonCode);
    static bool isValid(const QString &token);
    // The arrows and Space as glyphs; every other text unchanged.
    static QString display(const QString &token);
};

} // namespace tavrix
