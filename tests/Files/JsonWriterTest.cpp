#include "Platform/Files/JsonWriter.h"

#include <gtest/gtest.h>

using nlohmann::json;
using tavrix::platform::JsonWriter;

TEST(JsonWriter, WritesABindingsDocumentByteForByte)
{
    const json document = json::parse(R"([{
        "label": "截图", "id": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "enabled": true,
        "chord": {"token": "A", "shift": false, "option": true, "control": false, "command": false},
        "action": {"feature": {"id": "screenshot"}}
    }])");
    const QByteArray expected =
        "[\n"
        "  {\n"
        "    \"action\" : {\n"
        "      \"feature\" : {\n"
        "        \"id\" : \"screenshot\"\n"
        "      }\n"
        "    },\n"
        "    \"chord\" : {\n"
        "      \"command\" : false,\n"
        "      \"control\" : false,\n"
        "      \"option\" : true,\n"
        "      \"shift\" : false,\n"
        "      \"token\" : \"A\"\n"
        "    },\n"
        "    \"enabled\" : true,\n"
        "    \"id\" : \"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\",\n"
        "    \"label\" : \"截图\"\n"
        "  }\n"
        "]";
    EXPECT_EQ(JsonWriter::pretty(document), expected);
}

TEST(JsonWriter, EscapesSlashesAndControlsButNotUnicode)
{
    const json value = {{"path", "/Applications/Calculator.app"}, {"text", "a\"b\\c\n\t\x01é"}};
    EXPECT_EQ(JsonWriter::compact(value),
              QByteArray(R"({"path":"\/Applications\/Calculator.app","text":"a\"b\\c\n\t\u0001é"})"));
}

TEST(JsonWriter, NumbersInShortestRoundTripForm)
{
    struct Case {
        json value;
        const char *text;
    };
    const Case cases[] = {
        {1.0, "1"},           {0.1, "0.1"},   {-2.5, "-2.5"},  {1e20, "1e+20"},
        {1e-5, "1e-05"},      {123456789012, "123456789012"}, {-0.0, "-0"},
        {json(std::uint64_t(18446744073709551615ull)), "18446744073709551615"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JsonWriter::compact(c.value), QByteArray(c.text)) << c.text;
}

TEST(JsonWriter, EmptyContainersAndNestingInBothForms)
{
    const json value = {{"b", json::array()}, {"a", json::object()}, {"c", {1, nullptr, true}}};
    EXPECT_EQ(JsonWriter::compact(value), QByteArray(R"({"a":{},"b":[],"c":[1,null,true]})"));
    EXPECT_EQ(JsonWriter::pretty(value), QByteArray("{\n  \"a\" : {},\n  \"b\" : [],\n  \"c\" : [\n    1,\n    null,\n    true\n  ]\n}"));
    EXPECT_EQ(JsonWriter::pretty(json::array()), QByteArray("[]"));
}

TEST(JsonWriter, StreamWritesWhatCompactWrites)
{
    const json value = json::parse(R"({"a":{},"b":[],"c":[1.5,true,"x\/y",{"k":false,"n":-0.0}],"d":1e-05,"é":"截图\u0001"})");
    JsonWriter::Stream stream;
    stream.beginObject();
    stream.key("a");
    stream.beginObject();
    stream.endObject();
    stream.key("b");
    stream.beginArray();
    stream.endArray();
    stream.key("c");
    stream.beginArray();
    stream.number(1.5);
    stream.boolean(true);
    stream.text(QStringLiteral("x/y"));
    stream.beginObject();
    stream.key("k");
    stream.boolean(false);
    stream.key("n");
    stream.number(-0.0);
    stream.endObject();
    stream.endArray();
    stream.key("d");
    stream.number(1e-5);
    stream.key("é");
    stream.text(QByteArrayView("截图\x01"));
    stream.endObject();
    EXPECT_EQ(stream.bytes(), JsonWriter::compact(value));
}

TEST(JsonWriter, QuotesAStringAsCompactWritesIt)
{
    for (const QString &text : {QString(), QStringLiteral("plain"), QStringLiteral("a\"b\\c/d\ne\r\tf\b\f"),
                                QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F), QStringLiteral("é 中 \u2028 😀")}) {
        EXPECT_EQ(JsonWriter::quoted(text), QString::fromUtf8(JsonWriter::compact(json(text.toStdString()))))
            << text.toStdString();
    }
}
