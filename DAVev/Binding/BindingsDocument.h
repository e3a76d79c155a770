#pragma once

#include "DAVev/Binding/Binding.h"
#include "DAVev/Core/UnreadRecords.h"

#include <QByteArray>
#include <QList>

namespace tavrix {

// The bindings file of one layer: a JSON array of binding objects in list order, pretty
// printed with sorted keys. Reading is strict about content (every member present with its
// type) and lenient about extras (unknown members are ignored and dropped on the next write).
// A binding that does not decode is set aside, and written back after the others.
class BindingsDocument {
public:
    static QByteArray encode(const QList<Binding> &bindings, const UnreadRecords &unread = {});
    // The bindings that decode, those that do not in `unread` when given. Throws
    // `JsonReader::Error` when the document is no JSON array.
    static QList<Binding> decode(const QByteArray &bytes, UnreadRecords *unread = nullptr);
};

} // namespace tavrix
