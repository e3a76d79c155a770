#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>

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

    // Whether this is an object with the member `key`.
    bool contains(const char *key) const;

    // The member `key` of this object.
    JsonReader member(const char *key) const;
    // The element `index` of this array.
    JsonReader element(std::size_t index) const;
    std::size_t arraySize() const;

    QString string() const;
    bool boolean() const;
    QString string(const char *key) const { return member(key).string(); }
    bool boolean(const char *key) const { return member(key).boolean(); }

    void expectObject() const;
    [[noreturn]] void fail(Error::Kind kind, const QString &description) const;

private:
    QString childPath(const QString &name) const;

    const nlohmann::json &m_value;
    QString m_path;
};

} // namespace tavrix
