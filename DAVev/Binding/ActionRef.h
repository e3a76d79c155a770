#pragma once

#include <QHashFunctions>
#include <QString>

#include <nlohmann/json.hpp>

namespace tavrix {

class JsonReader;

// What a binding does: launch an application, open a file or a folder, open a web address, or
// run a built-in feature by id. Each case carries one text, stored as given (no normalisation,
// no check that the target exists).
class ActionRef {
public:
    enum class Kind { launchApp, openFile, openFolder, openURL, feature };

    static ActionRef launchApp(QString path) { return ActionRef(Kind::launchApp, std::move(path)); }
    static ActionRef openFile(QString path) { return ActionRef(Kind::openFile, std::move(path)); }
    static ActionRef openFolder(QString path) { return ActionRef(Kind::openFolder, std::move(path)); }
    static ActionRef openURL(QString url) { return ActionRef(Kind::openURL, std::move(url)); }
    static ActionRef feature(QString id) { return ActionRef(Kind::feature, std::move(id)); }

    Kind kind() const { return m_kind; }
    // The payload of any case: the path, the address or the feature id, unchanged.
    const QString &detail() const { return m_detail; }
    // The localised name of the kind.
    QString kindLabel() const;

    // {"<case>": {"<payload label>": "<text>"}}
    nlohmann::json toJson() const;
    // Exactly one member must be a case name (others are ignored); its object must hold the
    // payload member as a string. Throws `JsonReader::Error`.
    static ActionRef fromJson(const JsonReader &reader);

    bool operator==(const ActionRef &other) const = default;

private:
    ActionRef(Kind kind, QString detail)
        : m_kind(kind)
        , m_detail(std::move(detail))
    {
    }

    Kind m_kind;
    QString m_detail;
};

inline size_t qHash(const ActionRef &action, size_t seed = 0)
{
    return qHashMulti(seed, int(action.kind()), action.detail());
}

} // namespace tavrix
