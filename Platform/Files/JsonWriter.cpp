#include "Platform/Files/JsonWriter.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace tavrix::platform {

namespace {

using nlohmann::json;

bool needsEscape(unsigned c)
{
    return c < 0x20 || c == '"' || c == '\\' || c == '/';
}

// The escape of a character for which `needsEscape` holds.
std::string escapeOf(unsigned c)
{
    switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '/': return "\\/";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        return escaped;
    }
    }
}

// Runs that need no escape are copied whole.
void writeString(std::string &out, std::string_view text)
{
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c))
            continue;
        out.append(text.substr(plain, i - plain));
        out += escapeOf(c);
        plain = i + 1;
    }
    out.append(text.substr(plain));
    out += '"';
}

void writeNumber(std::string &out, const json &value, JsonWriter::Floats floats)
{
    std::string text = value.dump();
    if (floats == JsonWriter::Floats::bare && value.is_number_float() && text.size() > 2
        && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    out += text;
}

void appendJson(std::string &out, const json &value, bool pretty, JsonWriter::Floats floats, int depth)
{
    const auto newline = [&](int level) {
        if (pretty) {
            out += '\n';
            out.append(static_cast<size_t>(level) * 2, ' ');
        }
    };
    switch (value.type()) {
    case json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        std::map<std::string, const json *> sorted;
        for (const auto &[key, member] : value.items())
            sorted.emplace(key, &member);
        out += '{';
        bool first = true;
        for (const auto &[key, member] : sorted) {
            if (!first)
                out += ',';
            first = false;
            newline(depth + 1);
            writeString(out, key);
            out += pretty ? " : " : ":";
            appendJson(out, *member, pretty, floats, depth + 1);
        }
        newline(depth);
        out += '}';
        return;
    }
    case json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const json &element : value) {
            if (!first)
                out += ',';
            first = false;
            newline(depth + 1);
            appendJson(out, element, pretty, floats, depth + 1);
        }
        newline(depth);
        out += ']';
        return;
    }
    case json::value_t::string:
        writeString(out, value.get_ref<const std::string &>());
        return;
    case json::value_t::number_float:
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        writeNumber(out, value, floats);
        return;
    default:
        out += value.dump();
    }
}

QByteArray render(const json &value, bool pretty, JsonWriter::Floats floats)
{
    std::string out;
    appendJson(out, value, pretty, floats, 0);
    return QByteArray::fromStdString(out);
}

} // namespace

QByteArray JsonWriter::pretty(const json &value, Floats floats)
{
    return render(value, true, floats);
}

QByteArray JsonWriter::compact(const json &value)
{
    return render(value, false, Floats::bare);
}

// Sized before it is filled: a document of millions of characters is quoted whole when it opens.
QString JsonWriter::quoted(QStringView text)
{
    qsizetype size = 2;
    for (const QChar c : text)
        size += needsEscape(c.unicode()) ? qsizetype(escapeOf(c.unicode()).size()) : 1;
    QString out(size, Qt::Uninitialized);
    QChar *at = out.data();
    *at++ = u'"';
    for (const QChar c : text) {
        if (!needsEscape(c.unicode())) {
            *at++ = c;
            continue;
        }
        for (const char e : escapeOf(c.unicode()))
            *at++ = QLatin1Char(e);
    }
    *at = u'"';
    return out;
}

void JsonWriter::Stream::separate()
{
    if (m_afterItem)
        m_out += ',';
    m_afterItem = false;
}

void JsonWriter::Stream::open(char bracket)
{
    separate();
    m_out += bracket;
}

void JsonWriter::Stream::close(char bracket)
{
    m_out += bracket;
    m_afterItem = true;
}

void JsonWriter::Stream::beginObject()
{
    open('{');
}

void JsonWriter::Stream::endObject()
{
    close('}');
}

void JsonWriter::Stream::beginArray()
{
    open('[');
}

void JsonWriter::Stream::endArray()
{
    close(']');
}

void JsonWriter::Stream::key(QByteArrayView name)
{
    separate();
    writeString(m_out, std::string_view(name.data(), std::size_t(name.size())));
    m_out += ':';
}

void JsonWriter::Stream::text(QByteArrayView utf8)
{
    separate();
    writeString(m_out, std::string_view(utf8.data(), std::size_t(utf8.size())));
    m_afterItem = true;
}

void JsonWriter::Stream::text(const QString &value)
{
    text(QByteArrayView(value.toUtf8()));
}

void JsonWriter::Stream::number(double number)
{
    separate();
    writeNumber(m_out, json(number), Floats::bare);
    m_afterItem = true;
}

void JsonWriter::Stream::boolean(bool flag)
{
    separate();
    m_out += flag ? "true" : "false";
    m_afterItem = true;
}

void JsonWriter::Stream::value(const nlohmann::json &value)
{
    separate();
    m_out += compact(value).toStdString();
    m_afterItem = true;
}

QByteArray JsonWriter::Stream::bytes() const
{
    return QByteArray::fromStdString(m_out);
}

} // namespace tavrix::platform
