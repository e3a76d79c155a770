#include "DAVev/AirDrop/AirDropService.h"
#include "DAVev/AirDrop/NearbyDevicePicker.h"
#include "DAVev/AirDrop/NearbyDevicePickerView.h"
#include "DAVev/AirDrop/NearbyDeviceRow.h"
#include "DAVev/AirDrop/NearbyImageFiles.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelFooterButton.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeNearbyDevices.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;
using platform::NearbyDevice;
using platform::NearbyHandOff;
using platform::NearbyUnavailable;
using test::FakeNearbyDevices;
using State = NearbyDevicePicker::State;

namespace {

class NearbyDevicePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    void settle()
    {
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    bool send(const QVariantList &items)
    {
        const bool answer = service.send(items, [this](bool handedOff) { dones << handedOff; });
        settle();
        return answer;
    }
    void press(Qt::Key key) { QTest::keyClick(picker.window()->windowHandle(), key); }
    NearbyDevicePickerView &view() { return *picker.view(); }

    const QString file = test::TestHome::path() + QStringLiteral("/notes.txt");
    test::ManualScheduler scheduler;
    platform::Preferences defaults{platform::Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    test::FakeScreens screens{QRect(0, 0, 1440, 900)};
    FakeNearbyDevices devices;
    NearbyImageFiles images{scheduler, platform::SerialQueue::Mode::synchronous};
    QStringList toasts;
    QList<bool> dones;
    int focusReturns = 0;
    NearbyDevicePicker picker{{devices, scheduler, images, [this](const QString &text, const QString &) { toasts << text; }},
                              themeStore,
                              {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }}};
    AirDropService service{[this]() -> NearbyDevicePicker & { return picker; }};
    const NearbyDevice phone{"phone_1", "Test Phone", "smartphone", true};
    const NearbyDevice tv{"tv9", "Attic TV", "tv", false};
};

} // namespace

TEST_F(NearbyDevicePickerTest, SaysWhyThereIsNoDeviceToChoose)
{
    struct Case {
        platform::NearbyDeviceList list;
        State state;
        QString message;
    };
    const Case cases[] = {
        {QList<NearbyDevice>{}, State::none, L(QStringLiteral("airdrop.picker.none"))},
        {NearbyUnavailable::notInstalled, State::notInstalled, L(QStringLiteral("airdrop.picker.notInstalled"))},
        {NearbyUnavailable::notAnswering, State::notAnswering, L(QStringLiteral("airdrop.picker.noAnswer"))},
        {NearbyUnavailable::noSessionBus, State::notAnswering, L(QStringLiteral("airdrop.picker.noAnswer"))},
    };
    for (const Case &c : cases) {
        devices.list = c.list;
        ASSERT_TRUE(send({QUrl::fromLocalFile(file)}));
        EXPECT_EQ(picker.state(), c.state);
        EXPECT_EQ(view().message(), c.message);
        EXPECT_TRUE(view().rows().isEmpty());
        picker.hide(false);
        settle();
    }
    EXPECT_TRUE(L(QStringLiteral("airdrop.picker.notInstalled")).contains("kdeconnect"));
    EXPECT_EQ(dones, QList<bool>(4, false));
}

TEST_F(NearbyDevicePickerTest, LooksFirstThenFillsInWhenADeviceAppears)
{
    devices.holdList = true;
    ASSERT_TRUE(send({"  hello "}));
    EXPECT_EQ(picker.state(), State::looking);
    EXPECT_TRUE(view().isLooking());
    EXPECT_TRUE(view().summary().contains(L(QStringLiteral("airdrop.kind.text"))));
    devices.answerList();
    EXPECT_EQ(picker.state(), State::none);
    EXPECT_EQ(devices.subscriptions(), 1u);

    devices.holdList = false;
    devices.setList(QList<NearbyDevice>{tv, phone});
    EXPECT_EQ(picker.state(), State::devices);
    ASSERT_EQ(view().rows().size(), 2);
    EXPECT_FALSE(view().rows()[0]->isChoosable()) << "its sharing plugin is off";
    EXPECT_EQ(picker.selected(), 1) << "the first device that takes things";
    EXPECT_EQ(NearbyDeviceRow::symbol("tv"), "tv");
    EXPECT_EQ(NearbyDeviceRow::symbol("smartphone"), "iphone");
    EXPECT_EQ(NearbyDeviceRow::symbol("phone-ish"), "dot.radiowaves.left.and.right");
    test::Snapshot::onDark(*picker.window(), QStringLiteral("nearby-picker-devices"));

    picker.choose(0);
    QTest::mouseClick(view().rows()[0], Qt::LeftButton);
    press(Qt::Key_Up);
    EXPECT_EQ(picker.selected(), 1) << "the dimmed device cannot be chosen";
    EXPECT_TRUE(devices.shares.empty());

    QTest::mouseClick(view().rows()[1], Qt::LeftButton);
    ASSERT_EQ(devices.shares.size(), 1u);
    EXPECT_EQ(devices.shares[0].text, "  hello ") << "sent as it was copied";
    EXPECT_EQ(dones, QList<bool>{true});
}

TEST_F(NearbyDevicePickerTest, ReturnHandsOffToTheChoiceAndSaysSo)
{
    devices.list = QList<NearbyDevice>{phone};
    ASSERT_TRUE(send({QUrl::fromLocalFile(file), "  hi "}));
    press(Qt::Key_Return);
    ASSERT_EQ(devices.shares.size(), 2u);
    EXPECT_EQ(devices.shares[0].id, "phone_1");
    EXPECT_EQ(devices.shares[0].file, file);
    EXPECT_EQ(devices.shares[1].text, "  hi ");
    EXPECT_EQ(dones, QList<bool>{true});
    EXPECT_EQ(toasts, QStringList{L(QStringLiteral("airdrop.handedOff"), QStringLiteral("Test Phone"))});
    EXPECT_FALSE(picker.hasRequest());
    settle();
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(devices.subscriptions(), 0u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(NearbyDevicePickerTest, AFailedHandOffKeepsThePickerAndSaysHowManyWent)
{
    devices.list = QList<NearbyDevice>{phone};
    ASSERT_TRUE(send({QUrl::fromLocalFile(file)}));
    devices.handOff = {NearbyHandOff::Outcome::unreachable, {}};
    press(Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_TRUE(picker.hasRequest());
    EXPECT_TRUE(dones.isEmpty()) << "nothing was handed off yet";
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(view().hint(), Lp(QStringLiteral("airdrop.picker.failed"), 1, 0, 1, L(QStringLiteral("airdrop.picker.unreachable"))));

    press(Qt::Key_Escape);
    settle();
    EXPECT_EQ(dones, QList<bool>{false});
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_EQ(devices.subscriptions(), 0u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(NearbyDevicePickerTest, CancelClosesThePickerAsEscapeDoes)
{
    devices.list = QList<NearbyDevice>{phone};
    ASSERT_TRUE(send({QUrl::fromLocalFile(file)}));
    ASSERT_TRUE(picker.isVisible());
    PanelFooterButton &cancel = view().cancelButton();
    EXPECT_TRUE(cancel.isVisibleTo(&view()));
    EXPECT_EQ(cancel.text(), L(QStringLiteral("common.cancel")));
    EXPECT_GE(cancel.width(), cancel.sizeHint().width());
    // The picker's only way out reads clearly: its title in secondary ink, not the tertiary of
    // a footer's second button.
    QImage shot(cancel.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::black);
    cancel.render(&shot);
    int brightest = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    EXPECT_GT(brightest, 140) << "Cancel is drawn too faint to read";
    QTest::mouseClick(&cancel, Qt::LeftButton);
    settle();
    EXPECT_EQ(dones, QList<bool>{false});
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_EQ(devices.subscriptions(), 0u);
}

TEST_F(NearbyDevicePickerTest, AnImageBecomesAPrivateFileOnlyAtTheHandOff)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    devices.list = QList<NearbyDevice>{phone};
    for (const bool handOff : {false, true}) {
        dones.clear();
        ASSERT_TRUE(send({image}));
        EXPECT_TRUE(images.files().isEmpty()) << "nothing is written before a device is chosen";
        if (!handOff) {
            press(Qt::Key_Escape);
            settle();
            EXPECT_EQ(dones, QList<bool>{false});
            continue;
        }
        press(Qt::Key_Return);
        scheduler.runPending(); // the file is written on the images' queue
        ASSERT_EQ(devices.shares.size(), 1u);
        const QString path = devices.shares[0].file;
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("tavrix_"));
        EXPECT_EQ(QImage(path).size(), QSize(4, 3));
        EXPECT_EQ(test::modeOf(path), 0600u);
        EXPECT_EQ(test::modeOf(QFileInfo(path).path()), 0700u);
        EXPECT_EQ(dones, QList<bool>{true});
        scheduler.advance(NearbyImageFiles::keptAfterHandOff - 0.5);
        EXPECT_TRUE(QFile::exists(path));
        scheduler.advance(0.5);
        EXPECT_FALSE(QFile::exists(path)) << "gone 180 s after the hand-off";
    }
}

TEST_F(NearbyDevicePickerTest, AFailedImageHandOffRemovesItsFileAtOnce)
{
    QImage image(4, 3, QImage::Format_RGB32);
    devices.list = QList<NearbyDevice>{phone};
    devices.handOff = {NearbyHandOff::Outcome::refused, "Disk full"};
    ASSERT_TRUE(send({image}));
    press(Qt::Key_Return);
    scheduler.runPending();
    ASSERT_EQ(devices.shares.size(), 1u);
    EXPECT_FALSE(QFile::exists(devices.shares[0].file));
    EXPECT_TRUE(view().hint().contains("Disk full"));
}

TEST_F(NearbyDevicePickerTest, ASecondSendReplacesTheFirstAndRefusalsOpenNothing)
{
    devices.list = QList<NearbyDevice>{phone};
    EXPECT_FALSE(send({}));
    EXPECT_FALSE(send({QUrl::fromLocalFile(test::TestHome::path())}));
    EXPECT_EQ(devices.listCalls, 0) << "a refused send contacts nobody";
    EXPECT_EQ(picker.window(), nullptr);

    ASSERT_TRUE(send({"first"}));
    ASSERT_TRUE(send({"second"}));
    EXPECT_EQ(dones, QList<bool>{false});
    EXPECT_EQ(picker.state(), State::devices);
    EXPECT_EQ(picker.selected(), 0);
    press(Qt::Key_Return);
    ASSERT_EQ(devices.shares.size(), 1u);
    EXPECT_EQ(devices.shares[0].text, "second");
    EXPECT_EQ(dones, (QList<bool>{false, true}));
}

TEST_F(NearbyDevicePickerTest, AListAnswerAfterTheHideChangesNothing)
{
    devices.holdList = true;
    ASSERT_TRUE(send({"x"}));
    picker.hide(false);
    devices.list = QList<NearbyDevice>{phone};
    devices.answerList();
    EXPECT_EQ(picker.state(), State::looking);
    EXPECT_EQ(devices.subscriptions(), 0u);
    settle();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
