#include "DAVev/Launcher/FeatureCatalog.h"

#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/L10n.h"

#include <QSet>

#include <gtest/gtest.h>

namespace FeatureCatalog = tavrix::FeatureCatalog;
using tavrix::FeatureDescriptor;
using tavrix::RGBAColor;

TEST(FeatureCatalog, ThirtyFourUniqueOpaqueEntriesKeyedByTheirId)
{
    const auto &all = FeatureCatalog::all();
    ASSERT_EQ(all.size(), 34);
    QSet<QString> ids;
    for (const FeatureDescriptor &feature : all) {
        ids.insert(feature.id);
        EXPECT_EQ(feature.color.a, 1) << feature.id.toStdString();
        if (feature.id != tavrix::FeatureID::windowNewDesktop) {
            EXPECT_EQ(feature.nameKey, QStringLiteral("feature.") + feature.id);
        }
    }
    EXPECT_EQ(ids.size(), 34);
    EXPECT_EQ(all.front().id, QStringLiteral("screenshot"));
    EXPECT_EQ(all.back().id, QStringLiteral("folderDock"));
}

TEST(FeatureCatalog, WindowPlacementEntriesShareOneColour)
{
    const auto &all = FeatureCatalog::all();
    for (qsizetype index = 8; index <= 18; ++index) {
        EXPECT_TRUE(all[index].id.startsWith(QStringLiteral("window"))) << index;
        EXPECT_EQ(all[index].color, (RGBAColor{0.3, 0.55, 0.78, 1})) << index;
    }
    EXPECT_NE(all[7].color, all[8].color);
    EXPECT_NE(all[19].color, all[18].color);
}

TEST(FeatureCatalog, LooksUpByExactId)
{
    const auto next = FeatureCatalog::descriptor(QStringLiteral("windowNextDisplay"));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, FeatureCatalog::all()[18]);
    EXPECT_EQ(next->nameKey, QStringLiteral("feature.windowNewDesktop"));

    const auto dock = FeatureCatalog::descriptor(QStringLiteral("appDock"));
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->systemImage, QStringLiteral("square.grid.2x2.fill"));
    EXPECT_EQ(dock->color, (RGBAColor{0.45, 0.55, 0.95, 1}));

    for (const char *missing : {"windowNewDesktop", "longScreenshot", "translate", "", "AppDock"})
        EXPECT_FALSE(FeatureCatalog::descriptor(QString::fromUtf8(missing))) << missing;
}

TEST(FeatureCatalog, DescriptorsDifferingInOneColourComponentAreDifferent)
{
    const FeatureDescriptor base = *FeatureCatalog::descriptor(QStringLiteral("record"));
    EXPECT_EQ(qHash(base), qHash(*FeatureCatalog::descriptor(QStringLiteral("record"))));
    for (double RGBAColor::*component : {&RGBAColor::r, &RGBAColor::g, &RGBAColor::b, &RGBAColor::a}) {
        FeatureDescriptor changed = base;
        changed.color.*component += 0.01;
        EXPECT_NE(changed, base);
    }
}

TEST(FeatureCatalog, NamesFollowTheInterfaceLanguage)
{
    const FeatureDescriptor calendar = *FeatureCatalog::descriptor("calendar");
    tavrix::L10n::setStoredChoice(QStringLiteral("en"));
    const QString english = calendar.name();
    tavrix::L10n::setStoredChoice(QStringLiteral("zh-Hans"));
    const QString chinese = calendar.name();
    tavrix::L10n::setStoredChoice(std::nullopt);
    EXPECT_EQ(english, "Calendar");
    EXPECT_EQ(chinese, QStringLiteral("日历"));
    for (const FeatureDescriptor &feature : FeatureCatalog::all())
        EXPECT_NE(feature.name(), feature.nameKey) << feature.nameKey.toStdString();
}
