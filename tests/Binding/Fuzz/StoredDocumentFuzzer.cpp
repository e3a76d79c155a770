// Feeds arbitrary bytes to every reader of a stored document: the bindings file of either
// launcher layer, a quick dock file and the preferences file. The first byte picks the reader
// (its value modulo 3). A reader may refuse the bytes but must never crash, throw past its
// caller, trip a sanitizer or hang; whatever it accepts must survive being written and read
// again unchanged.
#include "DAVev/Binding/BindingsDocument.h"
#include "DAVev/Core/JsonReader.h"
#include "DAVev/QuickDock/QuickDockDocument.h"
#include "Platform/Runtime/PreferencesDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrix;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void readBindings(const QByteArray &bytes)
{
    QList<Binding> bindings;
    try {
        bindings = BindingsDocument::decode(bytes);
    } catch (const JsonReader::Error &) {
        return;
    }
    require(BindingsDocument::decode(BindingsDocument::encode(bindings)) == bindings, "bindings round trip");
}

void readDock(const QByteArray &bytes)
{
    if (const auto items = QuickDockDocument::decode(bytes))
        require(QuickDockDocument::decode(QuickDockDocument::encode(*items)) == items, "dock round trip");
}

void readPreferences(const QByteArray &bytes)
{
    if (const auto values = platform::PreferencesDocument::decode(bytes))
        require(platform::PreferencesDocument::decode(platform::PreferencesDocument::encode(*values)) == values,
                "preferences round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: readBindings(rest); break;
    case 1: readDock(rest); break;
    default: readPreferences(rest); break;
    }
    return 0;
}
