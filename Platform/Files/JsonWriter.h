#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <string>

namespace tavrix::platform {

// The one writer of stored JSON documents, byte-compatible with the files earlier versions
// wrote: keys sorted, "/" escaped as "\/", non-ASCII as raw UTF-8, doubles in their shortest
// round-trip form without a trailing ".0", no trailing line break. `pretty` indents by two
// spaces and separates keys from values with " : "; empty arrays and objects stay "[]" and "{}".
class JsonWriter {
public:
    // `marked` keeps a whole double's ".0", so that it reads back as a double: for documents of
    // our own format, whose entries may be read back without knowing their type.
    enum class Floats { bare, marked };

    static QByteArray pretty(const nlohmann::json &value, Floats floats = Floats::bare);
    static QByteArray compact(const nlohmann::json &value);
    // A string as compact() writes it, without going through UTF-8: for long texts handed to a
    // script. `text` holds no lone surrogate.
    static QString quoted(QStringView text);

    // Compact output written as it goes, for long lists that need not become a tree first.
    // Its bytes are compact()'s when the caller gives each object's keys in sorted order.
    class Stream {
    public:
        void beginObject();
        void endObject();
        void beginArray();
        void endArray();
        void key(QByteArrayView name);
        void text(QByteArrayView utf8);
        void text(const QString &value);
        void number(double number);
        void boolean(bool flag);
        // A whole value, as compact() writes it.
        void value(const nlohmann::json &value);
        QByteArray bytes() const;

    private:
        void separate();
        void open(char bracket);
        void close(char bracket);

        std::string m_out;
        bool m_afterItem = false;
    };
};

} // namespace tavrix::platform
