#include "DAVev/Markdown/MarkdownPageScripts.h"

#include "Platform/Files/JsonWriter.h"

#include <QStringBuilder>

#include <charconv>
#include <cmath>

namespace tavrix {

bool MarkdownPageScripts::encodable(const QString &text)
{
    return QStringView(text).isValidUtf16();
}

QString MarkdownPageScripts::jsonString(const std::optional<QString> &text)
{
    if (!text || !encodable(*text))
        return QStringLiteral("null");
    return platform::JsonWriter::quoted(*text);
}

std::optional<QString> MarkdownPageScripts::number(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char digits[400];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(digits, written.ptr - digits);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString MarkdownPageScripts::setTheme(const Appearance &appearance)
{
    // A size that is not finite leaves the page's default.
    const QString null = QStringLiteral("null");
    return QStringLiteral("tSetTheme(%1, %2, %3, %4, %5);")
        .arg(jsonString(appearance.theme), jsonString(appearance.accent), number(appearance.fontPx).value_or(null),
             number(appearance.lineHeight).value_or(null), jsonString(appearance.fontFamily));
}

QString MarkdownPageScripts::render(const QString &text, bool dark, const std::optional<QString> &baseDir)
{
    // Joined in one allocation: the text can be millions of characters.
    return QStringLiteral("tRender(") % jsonString(text) % QStringLiteral(", {dark:")
           % (dark ? QStringLiteral("true") : QStringLiteral("false")) % QStringLiteral(", baseDir:") % jsonString(baseDir)
           % QStringLiteral("});");
}

QString MarkdownPageScripts::syncToLine(double line)
{
    return QStringLiteral("tSyncToLine(%1);").arg(number(line).value_or(QStringLiteral("0.0")));
}

QString MarkdownPageScripts::pulse(double line)
{
    return QStringLiteral("tPulse(%1);").arg(number(line).value_or(QStringLiteral("0.0")));
}

QString MarkdownPageScripts::awaitDrawnHeight(int height)
{
    return QStringLiteral("const until = Date.now() + 2000;"
                          "await new Promise((drawn) => {"
                          "  const check = () => (innerHeight >= %1 || Date.now() > until)"
                          "    ? requestAnimationFrame(() => requestAnimationFrame(drawn)) : setTimeout(check, 16);"
                          "  check();"
                          "});"
                          "return true;")
        .arg(height);
}

} // namespace tavrix
