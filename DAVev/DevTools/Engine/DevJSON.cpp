#include "DAVev/DevTools/Engine/DevJSON.h"

#include "DAVev/DevTools/Engine/DevCodec.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Files/Utf8.h"

#include <QRegularExpression>

#include <functional>

#include <nlohmann/json.hpp>

namespace tavrix {

namespace {

bool isJsonSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Follows string literals through a text: `step` returns true while the character is part of
// a string (its quotes included).
class StringTracker {
public:
    bool step(QChar c)
    {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            return true;
        }
        inString = c == u'"';
        return inString;
    }

private:
    bool inString = false;
    bool escaped = false;
};

QString indentation(int depth, int indent)
{
    return QString(std::max(0, depth * indent), u' ');
}

DevJSON::Rewrite fitted(QString text, TextBound bound)
{
    if (const auto excess = bound.excess(text))
        return {std::nullopt, DevMessage::exceeding(bound, *excess)};
    return {std::move(text), std::nullopt};
}

// Walks the characters once; text has already been validated. Every line is indented by its
// depth, so the walk stops past the reader's nesting limit and as soon as the text passes the
// bound's length, before the output grows with the depth's square.
DevJSON::Rewrite reindent(const QString &text, int indent, TextBound bound)
{
    constexpr int maxDepth = platform::JsonInput::maxDepth;
    QString out;
    StringTracker strings;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (strings.step(c)) {
            out.append(c);
            continue;
        }
        if (isJsonSpace(c))
            continue;
        if (c == u'{' || c == u'[') {
            // An empty pair is a level too, as the reader counts them.
            if (depth >= maxDepth)
                return {std::nullopt, DevMessage{QStringLiteral("devtools.json.tooDeep"), maxDepth}};
            qsizetype next = i + 1;
            while (next < text.size() && isJsonSpace(text[next]))
                ++next;
            const QChar closer = c == u'{' ? u'}' : u']';
            if (next < text.size() && text[next] == closer) {
                out.append(c).append(closer);
                i = next;
            } else {
                out.append(c).append(u'\n').append(indentation(++depth, indent));
            }
        } else if (c == u'}' || c == u']') {
            depth = std::max(0, depth - 1);
            out.append(u'\n').append(indentation(depth, indent)).append(c);
        } else if (c == u',') {
            out.append(c).append(u'\n').append(indentation(depth, indent));
        } else if (c == u':') {
            out.append(QStringLiteral(": "));
        } else {
            out.append(c);
        }
        if (out.size() > bound.length)
            return {std::nullopt, DevMessage::exceeding(bound, TextBound::Excess::length)};
    }
    return fitted(std::move(out), bound);
}

QString strip(const QString &text)
{
    QString out;
    out.reserve(text.size());
    StringTracker strings;
    for (const QChar c : text) {
        if (strings.step(c) || !isJsonSpace(c))
            out.append(c);
    }
    return out;
}

// The parser's message without its "[json.exception.…] " tag.
QString describe(const nlohmann::json::exception &error)
{
    QString message = QString::fromUtf8(error.what());
    const qsizetype tagEnd = message.startsWith(u'[') ? message.indexOf(QStringLiteral("] ")) : -1;
    return tagEnd >= 0 ? message.mid(tagEnd + 2) : message;
}

// "line L, column C" of the character that starts at byte `offset`: the parser counts bytes,
// people count characters.
QString positionOf(const std::string &utf8, std::size_t offset)
{
    const QString before = platform::Utf8::text(QByteArrayView(utf8.data(), static_cast<qsizetype>(std::min(offset, utf8.size()))));
    const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
    return QStringLiteral("line %1, column %2")
        .arg(before.count(u'\n') + 1)
        .arg(DevCodec::characters(before.mid(lineStart)).size() + 1);
}

QString describe(const nlohmann::json::parse_error &error, const std::string &utf8)
{
    static const QRegularExpression bytePosition(QStringLiteral("line \\d+, column \\d+"));
    QString message = describe(static_cast<const nlohmann::json::exception &>(error));
    return error.byte == 0 ? message : message.replace(bytePosition, positionOf(utf8, error.byte - 1));
}

// The parser takes a NUL outside a string for the end of the text; the UTF-8 offset of the
// first such NUL, if any.
std::optional<std::size_t> nulOutsideStrings(const QString &text)
{
    StringTracker strings;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!strings.step(text[i]) && text[i] == QChar(0))
            return static_cast<std::size_t>(text.first(i).toUtf8().size());
    }
    return std::nullopt;
}

// Any fault before a NUL outside strings is the parser's to name; the NUL itself is one.
DevJSON::Inspection inspected(const std::string &utf8, std::optional<std::size_t> nul)
{
    const auto atNul = [&] {
        return QStringLiteral("parse error at %1: syntax error - unexpected character U+0000 (NUL)").arg(positionOf(utf8, *nul));
    };
    try {
        const nlohmann::json value = nlohmann::json::parse(utf8);
        if (nul)
            return {atNul(), std::nullopt};
        if (value.is_object())
            return {std::nullopt, DevMessage{QStringLiteral("devtools.json.keys"), static_cast<int>(value.size())}};
        if (value.is_array())
            return {std::nullopt, DevMessage{QStringLiteral("devtools.json.items"), static_cast<int>(value.size())}};
        return {std::nullopt, DevMessage{QStringLiteral("devtools.json.valid")}};
    } catch (const nlohmann::json::parse_error &error) {
        if (nul && error.byte > *nul)
            return {atNul(), std::nullopt};
        return {describe(error, utf8), std::nullopt};
    } catch (const nlohmann::json::exception &error) {
        return {describe(error), std::nullopt};
    }
}

// Reads no string table, so that rewrites can run on a worker.
bool isJson(const QString &trimmed)
{
    return trimmed.isValidUtf16() && !inspected(trimmed.toStdString(), nulOutsideStrings(trimmed)).error;
}

DevJSON::Rewrite validated(const QString &text, const std::function<DevJSON::Rewrite(const QString &)> &transform)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {text, std::nullopt};
    if (!isJson(trimmed))
        return {};
    return transform(trimmed);
}

} // namespace

DevJSON::Inspection DevJSON::inspect(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (!trimmed.isValidUtf16())
        return {DevMessage{QStringLiteral("devtools.json.invalid")}.text(), std::nullopt};
    return inspected(trimmed.toStdString(), nulOutsideStrings(trimmed));
}

DevJSON::Rewrite DevJSON::format(const QString &text, int indent, TextBound bound)
{
    return validated(text, [&](const QString &trimmed) { return reindent(trimmed, indent, bound); });
}

DevJSON::Rewrite DevJSON::minify(const QString &text, TextBound bound)
{
    return validated(text, [&](const QString &trimmed) { return fitted(strip(trimmed), bound); });
}

} // namespace tavrix
