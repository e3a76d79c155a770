#pragma once

#include "DAVev/Binding/Binding.h"

#include <QByteArray>
#include <QList>

namespace tavrix {

// The bindings file of one layer: a JSON array of binding objects in list order, pretty
// printed with sorted keys. Reading is strict about content (every member present with its
// type) and lenient about extras (unknown members are ignored and dropped on the next write).
class BindingsDocument {
public:
    static QByteArray encode(const QList<Binding> &bindings);
    // The whole list or an exception: any failure fails the document. Throws `JsonReader::Error`.
    static QList<Binding> decode(const QByteArray &bytes);
};

} // namespace tavrix
