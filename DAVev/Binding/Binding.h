#pragma once

#include "DAVev/Binding/ActionRef.h"
#include "DAVev/Binding/KeyChord.h"

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tavrix {

class JsonReader;

// One key of one launcher layer tied to one action. The layer is not stored in the binding: it
// is the layer whose file holds it. `id` is given once, when the binding is created, and kept
// when the binding moves to another key. A disabled binding stays in its list and file but is
// ignored by key lookups.
struct Binding {
    QUuid id;
    KeyChord chord;
    ActionRef action;
    QString label;
    bool enabled;

    nlohmann::json toJson() const;
    // All five members are required; "id" in either case. Throws `JsonReader::Error`.
    static Binding fromJson(const JsonReader &reader);

    // The id's canonical text: 8-4-4-4-12 upper-case hexadecimal digits.
    static QString idText(const QUuid &id);

    bool operator==(const Binding &other) const = default;
};

inline size_t qHash(const Binding &binding, size_t seed = 0)
{
    return qHashMulti(seed, binding.id, binding.chord, binding.action, binding.label, binding.enabled);
}

} // namespace tavrix
