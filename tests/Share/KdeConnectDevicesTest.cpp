#include "Platform/Share/KdeConnectDevices.h"
#include "tests/Support/FakeKdeConnect.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/WaitForTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::KdeConnectDevices;
using platform::NearbyDevice;
using platform::NearbyDeviceList;
using platform::NearbyHandOff;
using platform::NearbyUnavailable;
using test::FakeKdeConnect;

namespace {

struct KdeConnectFixture {
    test::PrivateBus bus;
    test::ManualScheduler scheduler;
    std::unique_ptr<FakeKdeConnect> daemon = std::make_unique<FakeKdeConnect>(bus.connect());
    QDBusConnection client = bus.connect();
    KdeConnectDevices devices{client, scheduler};

    KdeConnectFixture()
    {
        daemon->devices = {{"phone_1", "Test Phone", "smartphone"}, {"tv9", "Attic TV", "tv", true, true, false}};
    }

    QStringList members() const
    {
        QStringList found;
        for (const auto &call : daemon->calls)
            found << call.member;
        return found;
    }
};

QList<NearbyDevice> listed(const NearbyDeviceList &list)
{
    const auto *devices = std::get_if<QList<NearbyDevice>>(&list);
    return devices ? *devices : QList<NearbyDevice>{};
}

} // namespace

TEST(KdeConnectDevices, ListsPairedReachableDevicesThroughTheDaemonsOwnCalls)
{
    KdeConnectFixture f;
    f.daemon->devices.push_back({"far", "Far Laptop", "laptop", false});
    const NearbyDeviceList list = test::waitFor(f.devices.devices());
    EXPECT_EQ(listed(list), (QList<NearbyDevice>{{"tv9", "Attic TV", "tv", false}, {"phone_1", "Test Phone", "smartphone", true}}));

    const auto names = f.daemon->callsOf("deviceNames");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].path, "/modules/kdeconnect");
    EXPECT_EQ(names[0].interface, "org.kde.kdeconnect.daemon");
    EXPECT_EQ(names[0].arguments, (QVariantList{true, true}));
    const auto plugins = f.daemon->callsOf("hasPlugin");
    ASSERT_EQ(plugins.size(), 2u);
    EXPECT_EQ(plugins[0].path, "/modules/kdeconnect/devices/phone_1");
    EXPECT_EQ(plugins[0].interface, "org.kde.kdeconnect.device");
    EXPECT_EQ(plugins[0].arguments, QVariantList{"kdeconnect_share"});
    const auto properties = f.daemon->callsOf("Get");
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].arguments, (QVariantList{"org.kde.kdeconnect.device", "type"}));
}

TEST(KdeConnectDevices, IdsThatCannotBeObjectPathsAreLeftOut)
{
    KdeConnectFixture f;
    f.daemon->devices = {{"a-b", "Dash"}, {"../x", "Climber"}, {"ok_1", "Fine"}};
    EXPECT_EQ(listed(test::waitFor(f.devices.devices())), (QList<NearbyDevice>{{"ok_1", "Fine", "smartphone", true}}));
    for (const auto &call : f.daemon->calls)
        EXPECT_FALSE(call.path.contains("a-b") || call.path.contains("..")) << call.path.toStdString();
    EXPECT_EQ(test::waitFor(f.devices.shareText("a-b", "x")).outcome, NearbyHandOff::Outcome::refused);
    EXPECT_TRUE(f.daemon->callsOf("shareText").empty());
}

TEST(KdeConnectDevices, HandsFilesOverAsEncodedUrlsInOrderAndTextsUnchanged)
{
    KdeConnectFixture f;
    const QStringList files{"/tmp/x/a b.png", "/tmp/x/ü.txt", "/tmp/x/c#1"};
    for (const QString &file : files)
        EXPECT_TRUE(test::waitFor(f.devices.shareFile("phone_1", file)).handedOff());
    EXPECT_TRUE(test::waitFor(f.devices.shareText("phone_1", "  hello \n")).handedOff());

    const auto urls = f.daemon->callsOf("shareUrl");
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0].path, "/modules/kdeconnect/devices/phone_1/share");
    EXPECT_EQ(urls[0].interface, "org.kde.kdeconnect.device.share");
    EXPECT_EQ(urls[0].arguments, QVariantList{"file:///tmp/x/a%20b.png"});
    EXPECT_EQ(urls[1].arguments, QVariantList{"file:///tmp/x/%C3%BC.txt"});
    EXPECT_EQ(urls[2].arguments, QVariantList{"file:///tmp/x/c%231"});
    const auto texts = f.daemon->callsOf("shareText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].arguments, QVariantList{"  hello \n"});
    // Reachability is read again before every hand-off.
    const QStringList members = f.members();
    EXPECT_EQ(members.count("Get"), 4);
    EXPECT_EQ(members.indexOf("Get"), 0);
}

TEST(KdeConnectDevices, SaysWhyAHandOffDidNotHappen)
{
    KdeConnectFixture f;
    f.daemon->devices[0].reachable = false;
    EXPECT_EQ(test::waitFor(f.devices.shareFile("phone_1", "/tmp/a")).outcome, NearbyHandOff::Outcome::unreachable);
    EXPECT_EQ(test::waitFor(f.devices.shareFile("gone", "/tmp/a")).outcome, NearbyHandOff::Outcome::unreachable);
    EXPECT_TRUE(f.daemon->callsOf("shareUrl").empty()) << "the daemon would drop the packet without a word";

    f.daemon->devices[0].reachable = true;
    f.daemon->shareError = "Disk full";
    EXPECT_EQ(test::waitFor(f.devices.shareText("phone_1", "x")), (NearbyHandOff{NearbyHandOff::Outcome::refused, "Disk full"}));
}

TEST(KdeConnectDevices, NothingRegisteredOrActivatableIsNotInstalledAtOnce)
{
    test::PrivateBus bus;
    test::ManualScheduler scheduler;
    KdeConnectDevices devices(bus.connect(), scheduler);
    EXPECT_EQ(std::get<NearbyUnavailable>(test::waitFor(devices.devices())), NearbyUnavailable::notInstalled);
    EXPECT_EQ(test::waitFor(devices.shareFile("phone_1", "/tmp/a")).outcome, NearbyHandOff::Outcome::notAnswering);

    KdeConnectDevices unconnected(QDBusConnection(QStringLiteral("tavrix-never-connected")), scheduler);
    EXPECT_EQ(std::get<NearbyUnavailable>(test::waitFor(unconnected.devices())), NearbyUnavailable::noSessionBus);
}

TEST(KdeConnectDevices, ASilentDaemonIsNotAnsweringAfterFiveSeconds)
{
    KdeConnectFixture f;
    f.daemon->silent = true;
    std::optional<NearbyDeviceList> list;
    auto wait = [](KdeConnectDevices &devices, std::optional<NearbyDeviceList> &out) -> QCoro::Task<void> {
        out = co_await devices.devices();
    };
    wait(f.devices, list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.daemon->callsOf("deviceNames").empty(); }, 10000));
    f.scheduler.advance(KdeConnectDevices::callLimit - 0.1);
    EXPECT_FALSE(list);
    f.scheduler.advance(0.1);
    ASSERT_TRUE(list);
    EXPECT_EQ(std::get<NearbyUnavailable>(*list), NearbyUnavailable::notAnswering);
}

TEST(KdeConnectDevices, ListChangesReachTheWatcherOnlyWhileItWatches)
{
    KdeConnectFixture f;
    int changes = 0;
    auto subscription = f.devices.watch([&] { ++changes; });
    f.daemon->announceListChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 10000));

    subscription.reset();
    f.daemon->announceListChange();
    // A round trip through the bus after the signal: it would have arrived by now.
    test::waitFor(f.devices.devices());
    EXPECT_EQ(changes, 1);
}
