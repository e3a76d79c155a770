#pragma once

#include <QString>

#include <optional>

namespace tavrix {

// The calls the preview page understands, written as the page expects its arguments: strings
// as the platform's JSON encoder writes them, numbers in their shortest round-trip form with a
// fractional part.
class MarkdownPageScripts {
public:
    struct Appearance {
        QString theme;
        QString accent;
        double fontPx = 0;
        double lineHeight = 0;
        QString fontFamily;
        bool operator==(const Appearance &) const = default;
    };

    // The JSON string literal, or "null" for none or for text that is not valid Unicode.
    static QString jsonString(const std::optional<QString> &text);
    // Whether `text` can be sent as a JSON string at all.
    static bool encodable(const QString &text);
    // "15.0", "1.7", "100000.0"; nothing for a number that is not finite.
    static std::optional<QString> number(double value);

    static QString setTheme(const Appearance &appearance);
    // The exporter's light look.
    static QString setExportTheme() { return QStringLiteral("tSetTheme(false);"); }
    // The page is laid out and drawn without scrollbars.
    static QString hideScrollbars() { return QStringLiteral("document.documentElement.style.overflow = 'hidden';"); }
    // The body of an asynchronous script that settles once the page has been laid out and drawn
    // at a height of `height` or more, or after two seconds.
    static QString awaitDrawnHeight(int height);
    static QString render(const QString &text, bool dark, const std::optional<QString> &baseDir);
    static QString syncToLine(double line);
    static QString pulse(double line);
};

} // namespace tavrix
