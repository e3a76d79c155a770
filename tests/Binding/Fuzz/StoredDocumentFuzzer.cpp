// Feeds arbitrary bytes to every reader of a stored document: the bindings file of either
// launcher layer, a quick dock file, the preferences file, the clipboard history's index, the
// drop shelf's list and the scratchpad's note. The first byte picks the reader (its value
// modulo 6). A reader may refuse the bytes but must never crash, throw past its caller, trip a
// sanitizer or hang; whatever it accepts must survive being written and read again unchanged.
#include "DAVev/Binding/BindingsDocument.h"
#include "DAVev/Clipboard/ClipboardItem.h"
#include "DAVev/Core/JsonReader.h"
#include "DAVev/DropShelf/ShelfItem.h"
#include "DAVev/QuickDock/QuickDockDocument.h"
#include "DAVev/Scratchpad/ScratchpadDoc.h"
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

// Entries of a type this version does not know are written back as they stand, as the
// preferences do.
void readPreferences(const QByteArray &bytes)
{
    platform::PreferencesDocument::Unknown unknown;
    const auto values = platform::PreferencesDocument::decode(bytes, &unknown);
    if (!values)
        return;
    platform::PreferencesDocument::Unknown again;
    require(platform::PreferencesDocument::decode(platform::PreferencesDocument::encode(*values, unknown), &again) == values,
            "preferences round trip");
    require(again == unknown, "unknown entries round trip");
}

void readClipboardIndex(const QByteArray &bytes)
{
    if (const auto items = ClipboardItem::decodeIndex(bytes))
        require(ClipboardItem::decodeIndex(ClipboardItem::encodeIndex(*items)) == items, "clipboard index round trip");
}

// The lenient reader of blob names, which decides what the start-up sweep keeps, must see
// every picture of a list the strict reader accepts.
void readShelf(const QByteArray &bytes)
{
    QList<ShelfItem> items;
    try {
        items = ShelfItem::decodeList(bytes);
    } catch (const JsonReader::Error &) {
        ShelfItem::blobNamesIn(bytes);
        return;
    }
    require(ShelfItem::decodeList(ShelfItem::encodeList(items)) == items, "shelf round trip");
    const std::optional<QStringList> names = ShelfItem::blobNamesIn(bytes);
    require(names.has_value(), "a readable shelf list names its blobs");
    for (const ShelfItem &item : items)
        require(item.kind != ShelfItem::Kind::image || names->contains(item.value), "every picture's blob is named");
}

void readScratchpad(const QByteArray &bytes)
{
    if (const auto text = ScratchpadDoc::decode(bytes))
        require(ScratchpadDoc::decode(ScratchpadDoc::encode(*text)) == text, "note round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 6) {
    case 0: readBindings(rest); break;
    case 1: readDock(rest); break;
    case 2: readPreferences(rest); break;
    case 3: readClipboardIndex(rest); break;
    case 4: readShelf(rest); break;
    default: readScratchpad(rest); break;
    }
    return 0;
}
