#include "Platform/Accessibility/AccessibilityBus.h"
#include "Platform/Accessibility/AtspiBrowserPages.h"
#include "tests/Support/BrowserShapes.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FakeAtspiBus.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/OffTheMainThread.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/QtPrinters.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::AccessibilityStatus;
using platform::AtspiBrowserPages;
using platform::BrowserPageAnswer;
using test::BrowserShapes;
using test::FakeAccessibleTree;
using Browser = test::BrowserShapes::Browser;

namespace {

constexpr qint64 browserPid = 4242;
const QString pageAddress = QStringLiteral("file:///tmp/page.html");

std::string described(const BrowserPageAnswer &answer)
{
    return QStringLiteral("kind %1 address %2 title %3 detail %4 off %5")
        .arg(int(answer.kind))
        .arg(answer.address, answer.title, answer.detail)
        .arg(answer.accessibilityOff)
        .toStdString();
}

void expectPage(const BrowserPageAnswer &answer, const QString &address, const QString &title)
{
    EXPECT_EQ(answer.kind, BrowserPageAnswer::Kind::page) << described(answer);
    EXPECT_EQ(answer.address, address) << described(answer);
    EXPECT_EQ(answer.title, title) << described(answer);
}

// Two other applications before the browser, as a desktop has them.
int addBrowserAmongOthers(FakeAccessibleTree &tree, Browser browser)
{
    tree.addApplication(101, QStringLiteral("Qt"));
    tree.addApplication(102, QStringLiteral("GTK"));
    return BrowserShapes::addApplication(tree, browserPid, browser);
}

// The fakes answer on this thread.
BrowserPageAnswer readOffTheMainThread(platform::AccessibleTree &tree, qint64 pid, const QString &title)
{
    return test::offTheMainThread([&] { return AtspiBrowserPages::readPage(tree, pid, title); });
}

} // namespace

TEST(AtspiBrowserPages, TheShownPageOfTheTopmostWindowIsRead)
{
    const QString title = QStringLiteral("Tavrix Page");
    for (const Browser browser : {Browser::firefox, Browser::chromium}) {
        FakeAccessibleTree tree;
        const int application = addBrowserAmongOthers(tree, browser);
        BrowserShapes::addWindow(tree, application, browser, BrowserShapes::frameName(browser, "Other"), {{"https://other.example/", "Other"}});
        // A hidden tab comes first, and the page holds an iframe: the page itself is read.
        BrowserShapes::addWindow(tree, application, browser, BrowserShapes::frameName(browser, title),
                                 {{"about:newtab", "New Tab", false}, {pageAddress, title, true, "file:///tmp/inner.html"}});
        expectPage(AtspiBrowserPages::readPage(tree, browserPid, BrowserShapes::frameName(browser, title)), pageAddress, title);
        EXPECT_TRUE(tree.calls.contains("processId /node/0") && tree.calls.contains("processId /node/1")) << "the browser is the third application";
    }
}

TEST(AtspiBrowserPages, AnUnnamedDocumentTakesTheFramesNameWithoutTheBrowser)
{
    const struct {
        Browser browser;
        QString frameName;
        QString title;
    } cases[] = {
        {Browser::firefox, QString::fromUtf8("A - B \u2014 Mozilla Firefox"), "A - B"},
        {Browser::chromium, "A \u2014 B - Chromium", QString::fromUtf8("A \u2014 B")},
        {Browser::firefox, "Plain", "Plain"},
    };
    for (const auto &entry : cases) {
        FakeAccessibleTree tree;
        const int application = BrowserShapes::addApplication(tree, browserPid, entry.browser);
        BrowserShapes::addWindow(tree, application, entry.browser, entry.frameName, {{pageAddress, QString()}});
        expectPage(AtspiBrowserPages::readPage(tree, browserPid, entry.frameName), pageAddress, entry.title);
    }
}

TEST(AtspiBrowserPages, OneFrameServesWhateverTheWindowIsCalledAndSeveralNeedTheTitle)
{
    FakeAccessibleTree tree;
    const int application = BrowserShapes::addApplication(tree, browserPid, Browser::firefox);
    BrowserShapes::addWindow(tree, application, Browser::firefox, "Page \u2014 Mozilla Firefox", {{pageAddress, "Page"}});
    expectPage(AtspiBrowserPages::readPage(tree, browserPid, "Renamed meanwhile"), pageAddress, "Page");
    BrowserShapes::addWindow(tree, application, Browser::firefox, "Second \u2014 Mozilla Firefox", {{"https://second.example/", "Second"}});
    EXPECT_EQ(AtspiBrowserPages::readPage(tree, browserPid, "Renamed meanwhile").kind, BrowserPageAnswer::Kind::noPage);
    // Chromium keeps unnamed frames beside its one window.
    FakeAccessibleTree chromium;
    BrowserShapes::addWindow(chromium, BrowserShapes::addApplication(chromium, browserPid, Browser::chromium), Browser::chromium,
                             "Page - Chromium", {{pageAddress, "Page"}});
    EXPECT_EQ(AtspiBrowserPages::readPage(chromium, browserPid, QString()).kind, BrowserPageAnswer::Kind::noPage);
}

TEST(AtspiBrowserPages, WhatCannotBeReadSaysWhy)
{
    const auto frameName = BrowserShapes::frameName(Browser::firefox, "Page");
    const struct {
        const char *situation;
        std::optional<AccessibilityStatus> status;
        bool browserOnBus;
        bool tabShown;
        bool silentFrame;
        BrowserPageAnswer::Kind kind;
        QString detail;
        bool accessibilityOff;
    } cases[] = {
        {"no tab shown", AccessibilityStatus{true, false}, true, false, false, BrowserPageAnswer::Kind::noPage, {}, false},
        {"off and absent", AccessibilityStatus{false, false}, false, true, false, BrowserPageAnswer::Kind::notOnBus, {}, true},
        {"on and absent", AccessibilityStatus{true, false}, false, true, false, BrowserPageAnswer::Kind::notOnBus, {}, false},
        {"no launcher", std::nullopt, true, true, false, BrowserPageAnswer::Kind::busUnavailable, "org.freedesktop.DBus.Error.ServiceUnknown", false},
        {"silent frame", AccessibilityStatus{true, false}, true, true, true, BrowserPageAnswer::Kind::failed, "org.freedesktop.DBus.Error.NoReply", false},
    };
    for (const auto &entry : cases) {
        FakeAccessibleTree tree;
        tree.busStatus = entry.status;
        const int application = BrowserShapes::addApplication(tree, entry.browserOnBus ? browserPid : browserPid + 1, Browser::firefox);
        const int frame = BrowserShapes::addWindow(tree, application, Browser::firefox, frameName, {{pageAddress, "Page", entry.tabShown}});
        tree.node(frame).silent = entry.silentFrame;
        const BrowserPageAnswer answer = AtspiBrowserPages::readPage(tree, browserPid, frameName);
        EXPECT_EQ(answer.kind, entry.kind) << entry.situation << " " << described(answer);
        EXPECT_EQ(answer.detail, entry.detail) << entry.situation;
        EXPECT_EQ(answer.accessibilityOff, entry.accessibilityOff) << entry.situation;
    }
}

TEST(AtspiBrowserPages, TheWindowIsAskedOnTheCallersThreadAndTheAnswerComesBackThroughTheScheduler)
{
    FakeAccessibleTree tree;
    const QString frameName = BrowserShapes::frameName(Browser::chromium, "Page");
    BrowserShapes::addWindow(tree, BrowserShapes::addApplication(tree, browserPid, Browser::chromium), Browser::chromium, frameName,
                             {{pageAddress, "Page"}});
    test::FakeWindowSystem windows;
    windows.windows[9] = {.pid = browserPid, .title = frameName};
    test::ManualScheduler scheduler;
    AtspiBrowserPages pages(tree, windows, scheduler, platform::SerialQueue::Mode::synchronous);
    std::vector<BrowserPageAnswer> answers;
    pages.read(browserPid, [&](BrowserPageAnswer answer) { answers.push_back(answer); });
    ASSERT_EQ(answers.size(), 1u) << "without a window of the browser the answer comes at once";
    EXPECT_EQ(answers.front().kind, BrowserPageAnswer::Kind::noPage);
    EXPECT_TRUE(tree.calls.isEmpty()) << "nothing is asked of the bus without a window";
    windows.focused = 9;
    answers.clear();
    pages.read(browserPid, [&](BrowserPageAnswer answer) { answers.push_back(answer); });
    EXPECT_TRUE(answers.empty());
    scheduler.runPending();
    ASSERT_EQ(answers.size(), 1u);
    expectPage(answers.front(), pageAddress, "Page");
}

TEST(AtspiBrowserPagesOverTheBus, TheRecordedBrowsersReadOverDBus)
{
    const qint64 ownPid = QCoreApplication::applicationPid();
    for (const Browser browser : {Browser::firefox, Browser::chromium}) {
        test::PrivateBus bus;
        FakeAccessibleTree tree;
        const QString frameName = BrowserShapes::frameName(browser, "Tavrix Page");
        BrowserShapes::addWindow(tree, BrowserShapes::addApplication(tree, ownPid, browser), browser, frameName,
                                 {{"about:newtab", "New Tab", false}, {pageAddress, "Tavrix Page", true, "file:///tmp/inner.html"}});
        test::FakeAtspiBus fake(tree, bus.connect(), bus.connect(), {bus.connect()}, bus.address());
        platform::AccessibilityBus client(bus.connect());
        expectPage(readOffTheMainThread(client, ownPid, frameName), pageAddress, "Tavrix Page");
    }
}

TEST(AtspiBrowserPagesOverTheBus, WithoutTheLauncherTheBusIsUnavailableWithTheDBusError)
{
    test::PrivateBus bus;
    FakeAccessibleTree tree;
    tree.busStatus = std::nullopt;
    test::FakeAtspiBus fake(tree, bus.connect(), bus.connect(), {}, bus.address());
    platform::AccessibilityBus client(bus.connect());
    const BrowserPageAnswer answer = readOffTheMainThread(client, QCoreApplication::applicationPid(), "Page");
    EXPECT_EQ(answer.kind, BrowserPageAnswer::Kind::busUnavailable);
    EXPECT_EQ(answer.detail, "org.freedesktop.DBus.Error.ServiceUnknown");
}
