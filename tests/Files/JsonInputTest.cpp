#include "DAVev/Authenticator/AuthenticatorV3Wire.h"
#include "DAVev/Clipboard/ClipboardItem.h"
#include "DAVev/Core/JsonReader.h"
#include "DAVev/DropShelf/ShelfItem.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Runtime/PreferencesDocument.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;
using platform::JsonInput;

namespace {

QByteArray nested(int depth, const QByteArray &inner = "0")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// `value` nested `depth` levels deep under an unknown key of an otherwise good document.
QByteArray underUnknownKey(int depth)
{
    return "{\"tv.future\" : " + nested(depth - 1) + "}";
}

} // namespace

TEST(JsonInput, NestingUpToTheLimitReadsAndDeeperIsRefusedWithItsPlace)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool reads;
    };
    const int limit = JsonInput::maxDepth;
    const Case cases[] = {
        {"at the limit", nested(limit), true},
        {"one level over", nested(limit + 1), false},
        {"objects over", QByteArray().append(QByteArray("{\"a\":").repeated(limit + 1)).append('1').append(QByteArray(limit + 1, '}')), false},
        {"twenty thousand levels", nested(20000), false},
        {"brackets inside a string", "[\"" + QByteArray(2 * limit, '[') + "\\\"" + QByteArray(limit, '{') + "\"]", true},
        {"side by side, each within", "[" + nested(limit - 1) + "," + nested(limit - 1) + "]", true},
        {"many siblings at depth two", "[" + QByteArray("[1],").repeated(5000) + "[1]]", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto parsed = JsonInput::parse(c.bytes, &error);
        EXPECT_EQ(parsed.has_value(), c.reads) << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(JsonInput::parse(nested(20000), &error));
    EXPECT_EQ(error, QStringLiteral("nested deeper than %1 levels at byte %1").arg(limit));
}

// Every reader of a stored document or a web answer takes the same limit: a deep value (400 KB
// of brackets here) is an undecodable document, never a crash while it is copied, written or
// compared.
TEST(JsonInput, EveryReaderOfStoredDocumentsAndAnswersRefusesDeepNesting)
{
    struct Reader {
        const char *name;
        std::function<bool(const QByteArray &)> reads;
        std::function<QByteArray(int depth)> document;
        // Whether the reader takes the document a few levels deep.
        bool shallowReads;
    };
    const auto throwsNot = [](auto decode) {
        return [decode](const QByteArray &bytes) {
            try {
                decode(bytes);
                return true;
            } catch (const JsonReader::Error &) {
                return false;
            }
        };
    };
    const Reader readers[] = {
        {"preferences with an unknown key",
         [](const QByteArray &bytes) {
             platform::PreferencesDocument::Unknown unknown;
             const auto values = platform::PreferencesDocument::decode(bytes, &unknown);
             if (values)
                 platform::PreferencesDocument::encode(*values, unknown);
             return values.has_value();
         },
         underUnknownKey, true},
        {"clipboard index", [](const QByteArray &bytes) { return ClipboardItem::decodeIndex(bytes).has_value(); },
         [](int depth) { return "[" + nested(depth - 1) + "]"; }, false},
        {"drop shelf blob names", [](const QByteArray &bytes) { return ShelfItem::blobNamesIn(bytes).has_value(); },
         [](int depth) { return nested(depth); }, true},
        {"a legacy vault answer",
         throwsNot([](const QByteArray &bytes) { VaultLegacyWire::fromJson(JsonReader(JsonReader::parse(bytes))); }),
         [](int depth) {
             return "{\"exists\":true,\"vault\":{\"accounts\":[],\"folders\":[],\"tags\":[],\"deep\":" + nested(depth - 2) + "}}";
         },
         false},
    };
    for (const Reader &reader : readers) {
        SCOPED_TRACE(reader.name);
        if (reader.shallowReads) {
            EXPECT_TRUE(reader.reads(reader.document(8)));
        }
        EXPECT_FALSE(reader.reads(reader.document(200000)));
    }
}
