#include "DAVev/Core/AppInfo.h"
#include "DAVev/Core/ModuleBundle.h"
#include "Platform/Files/AtomicFile.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <gtest/gtest.h>

using tavrix::AppInfo;
using tavrix::platform::AtomicFile;
using tavrix::platform::Bundle;

TEST(AppInfo, ReadsTheBundleWithFallbacks)
{
    struct Case {
        QByteArray info;
        const char *version;
        const char *build;
    };
    const Case cases[] = {
        {R"({"CFBundleShortVersionString": "2.3.4", "CFBundleVersion": "77"})", "2.3.4", "77"},
        {R"({})", "0.1.0", "0"},
        {R"({"CFBundleShortVersionString": 2, "CFBundleVersion": ["1"]})", "0.1.0", "0"},
    };
    const QString folder = tavrix::test::TestHome::path() + "/bundle";
    for (const Case &c : cases) {
        AtomicFile::write(folder + "/Info.json", c.info);
        const auto bundle = Bundle::open(folder);
        ASSERT_TRUE(bundle.has_value());
        EXPECT_EQ(AppInfo::version(*bundle), c.version);
        EXPECT_EQ(AppInfo::build(*bundle), c.build);
    }
    EXPECT_EQ(AppInfo::name(), "Tavrix");
    EXPECT_EQ(AppInfo::version(), *tavrix::ModuleBundle::get().infoString("CFBundleShortVersionString"));
}
