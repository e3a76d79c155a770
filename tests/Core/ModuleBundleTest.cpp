#include "DAVev/Core/ModuleBundle.h"
#include "Platform/Files/AtomicFile.h"
#include "tests/Support/TestHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using tavrix::ModuleBundle;
using tavrix::platform::AtomicFile;
using tavrix::platform::Bundle;

namespace {

QString makeBundle(const QString &name, const QByteArray &info)
{
    const QString folder = tavrix::test::TestHome::path() + QLatin1Char('/') + name;
    AtomicFile::ensureFolder(folder);
    if (!info.isNull())
        AtomicFile::write(folder + QStringLiteral("/Info.json"), info);
    return folder;
}

} // namespace

TEST(ModuleBundle, SearchesInstalledResourcesThenLibraryThenExecutableFolder)
{
    const QString exe = QCoreApplication::applicationDirPath();
    const QStringList candidates = ModuleBundle::candidates();
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.front(), QDir::cleanPath(exe + "/../share/tavrix/DAVev_DAVev.bundle"));
    EXPECT_EQ(candidates.back(), exe + "/DAVev_DAVev.bundle");
}

TEST(ModuleBundle, TheBuiltBundleCarriesTheInformationKeys)
{
    const Bundle &bundle = ModuleBundle::get();
    EXPECT_EQ(bundle.infoString("CFBundleIdentifier"), std::optional<QString>(QStringLiteral("me.melnor.tavrix")));
    EXPECT_TRUE(bundle.infoString("CFBundleShortVersionString").has_value());
    EXPECT_TRUE(bundle.infoString("TavrixAPIEnvironment").has_value());
    EXPECT_TRUE(bundle.infoString("TavrixAPIBaseURL").has_value());
}

TEST(Bundle, TheFirstCandidateThatOpensWins)
{
    const QString missing = tavrix::test::TestHome::path() + QStringLiteral("/missing");
    const QString broken = makeBundle(QStringLiteral("broken"), "[1, 2]");
    const QString noInfo = makeBundle(QStringLiteral("noinfo"), QByteArray());
    const QString good = makeBundle(QStringLiteral("good"), R"({"CFBundleVersion": "7", "n": 3})");
    const QString alsoGood = makeBundle(QStringLiteral("alsogood"), "{}");
    const auto found = Bundle::locate({missing, broken, noInfo, good, alsoGood});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path(), good);
    EXPECT_EQ(found->infoString("CFBundleVersion"), std::optional<QString>(QStringLiteral("7")));
    EXPECT_FALSE(found->infoString("n").has_value()) << "only strings count";
    EXPECT_FALSE(Bundle::locate({missing, broken}).has_value());
}

TEST(ModuleBundleDeathTest, StopsWithTheMessageWhenNoBundleOpens)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString missing = tavrix::test::TestHome::path() + QStringLiteral("/missing/DAVev_DAVev.bundle");
    EXPECT_DEATH(ModuleBundle::locateOrStop({missing}), "unable to find bundle named DAVev_DAVev");
}
