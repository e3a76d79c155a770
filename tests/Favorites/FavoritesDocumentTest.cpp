#include "DAVev/Favorites/FavoritesDocument.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

const FavoritesDocument sampleDocument{
    {
        Favorite{QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"), QString("srv/1\"x"), "https://a.example/p?q=1&r=é",
                 "Tab\there \"quoted\" 截图 \x01 back\\slash", "Work/Home", true, 787654321.123456},
        Favorite{QUuid("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"), std::nullopt, "mailto:a@b.org", "", "", false, 0},
        Favorite{QUuid("{00000000-0000-4000-8000-00000000000a}"), QString(), "u", "line\nbreak", "日本", false, 1},
        Favorite{QUuid("{ffffffff-ffff-4fff-bfff-ffffffffffff}"), std::nullopt, "v", "t", "", true, -0.5},
        Favorite{QUuid("{12345678-9abc-4def-8123-456789abcdef}"), std::nullopt, "w", "t", "", false, 1e20},
        Favorite{QUuid("{12345678-9abc-4def-8123-456789abcde0}"), std::nullopt, "x", "t", "", false, 1e-5},
    },
    {"Work/Home", "日本", "Empty"},
};

} // namespace

TEST(FavoritesDocument, EncodesCompactSortedAndByteForByte)
{
    const QByteArray expected = QByteArray(R"({"favorites":[)")
        + R"({"cloudId":"srv\/1\"x","createdAt":787654321.123456,"group":"Work\/Home","id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
          R"("pinned":true,"title":"Tab\there \"quoted\" 截图 \u0001 back\\slash","url":"https:\/\/a.example\/p?q=1&r=é"},)"
        + R"({"createdAt":0,"group":"","id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","pinned":false,"title":"","url":"mailto:a@b.org"},)"
        + R"({"cloudId":"","createdAt":1,"group":"日本","id":"00000000-0000-4000-8000-00000000000A","pinned":false,"title":"line\nbreak","url":"u"},)"
        + R"({"createdAt":-0.5,"group":"","id":"FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF","pinned":true,"title":"t","url":"v"},)"
        + R"({"createdAt":1e+20,"group":"","id":"12345678-9ABC-4DEF-8123-456789ABCDEF","pinned":false,"title":"t","url":"w"},)"
        + R"({"createdAt":1e-05,"group":"","id":"12345678-9ABC-4DEF-8123-456789ABCDE0","pinned":false,"title":"t","url":"x"})"
        + R"(],"groups":["Work\/Home","日本","Empty"]})";
    EXPECT_EQ(sampleDocument.encode(), expected);
    EXPECT_EQ(FavoritesDocument{}.encode(), QByteArray(R"({"favorites":[],"groups":[]})"));
}

TEST(FavoritesDocument, WhatIsWrittenReadsBackTheSame)
{
    const FavoritesDocument decoded = FavoritesDocument::decode(sampleDocument.encode());
    EXPECT_EQ(decoded.favorites, sampleDocument.favorites);
    EXPECT_EQ(decoded.groups, sampleDocument.groups);
}
