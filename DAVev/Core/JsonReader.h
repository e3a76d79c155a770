#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tavrix {

// Strict reading of one value of a JSON document: every access names the member it needs and
// throws `JsonReader::Error` with the path of the value when it is missing or of the wrong
// type. Members that nobody asks for are ignored.
class JsonReader {
public:
    class Error : public std::runtime_error {
    public:
        enum class Kind { dataCorrupted, keyNotFound, typeMismatch };

        Error(Kind kind, QString path, QString description);

        Kind kind() const { return m_kind; }
        // The value's place in the document, such as "[0].chord.option"; empty for the top level.
        const QString &path() const { return m_path; }
        const QString &description() const { return m_description; }

    private:
        Kind m_kind;
        QString m_path;
        QString m_description;
    };

    JsonReader(const nlohmann::json &value, QString path = {});

    // The document in `bytes`; text that is not JSON throws `dataCorrupted`.
    static nlohmann::json parse(const QByteArray &bytes);

    // Whether this is an object with the member `key`.
    bool contains(const char *key) const;
    bool isNull() const { return m_value.is_null(); }
    const nlohmann::json &value() const { return m_value; }
    const QString &path() const { return m_path; }

    // The member `key` of this object.
    JsonReader member(const char *key) const;
    // The member `key` of this object; nothing when it is absent or null.
    std::optional<JsonReader> optionalMember(const char *key) const;
    // The element `index` of this array.
    JsonReader element(std::size_t index) const;
    std::size_t arraySize() const;

    QString string() const;
    bool boolean() const;
    // Any JSON number, as a double.
    double number() const;
    // A JSON number with no fraction that fits a 64-bit signed integer: 3.0 passes, 3.5 and
    // 9223372036854775808 do not.
    qint64 wholeNumber() const;
    // A JSON integer that fits 64 bits; a fraction, even 1.0, is a type mismatch.
    qint64 integer() const;
    QString string(const char *key) const { return member(key).string(); }
    bool boolean(const char *key) const { return member(key).boolean(); }
    qint64 integer(const char *key) const { return member(key).integer(); }
    double number(const char *key) const { return member(key).number(); }
    // Absent and null both give nothing.
    std::optional<QString> optionalString(const char *key) const;
    // A string in the bare 8-4-4-4-12 form, hexadecimal digits in either case (no braces).
    QUuid uuid() const;

    // Each element of this array read by `read`.
    template <typename Read>
    auto elements(Read read) const -> std::vector<decltype(read(std::declval<const JsonReader &>()))>
    {
        std::vector<decltype(read(std::declval<const JsonReader &>()))> out;
        const std::size_t count = arraySize();
        out.reserve(count);
        for (std::size_t index = 0; index < count; ++index)
            out.push_back(read(element(index)));
        return out;
    }

    void expectObject() const;
    [[noreturn]] void fail(Error::Kind kind, const QString &description) const;

private:
    QString childPath(const QString &name) const;

    const nlohmann::json &m_value;
    QString m_path;
};

} // namespace tavrix
