#include "DAVev/Core/FrontmostAppTracker.h"
#include "tests/Support/FakeActiveApplicationWatcher.h"

#include <gtest/gtest.h>

using tavrix::FrontmostAppTracker;
using tavrix::platform::ActiveApplication;

namespace {

const qint64 ownPid = 4242;
const ActiveApplication self{ownPid, "", "Tavrix"};
const ActiveApplication editor{100, "org.gnome.TextEditor", "Gnome-text-editor"};
const ActiveApplication terminal{200, "", "XTerm"};

} // namespace

TEST(FrontmostAppTracker, RemembersTheLastOtherApplication)
{
    tavrix::test::FakeActiveApplicationWatcher watcher;
    watcher.front = editor;
    FrontmostAppTracker tracker(ownPid);
    tracker.start(watcher);
    EXPECT_EQ(tracker.lastApp(), editor);
    watcher.activate(terminal);
    EXPECT_EQ(tracker.lastApp(), terminal);
    watcher.activate(self);
    EXPECT_EQ(tracker.lastApp(), terminal) << "this application never counts";
}

TEST(FrontmostAppTracker, EmptyWhileThisApplicationIsInFront)
{
    tavrix::test::FakeActiveApplicationWatcher watcher;
    watcher.front = self;
    FrontmostAppTracker tracker(ownPid);
    tracker.start(watcher);
    EXPECT_EQ(tracker.lastApp(), std::nullopt);
    watcher.activate(editor);
    EXPECT_EQ(tracker.lastApp(), editor);
}

TEST(FrontmostAppTracker, StartingAgainOnlyRecordsAgain)
{
    tavrix::test::FakeActiveApplicationWatcher watcher;
    FrontmostAppTracker tracker(ownPid);
    tracker.start(watcher);
    watcher.front = terminal;
    tracker.start(watcher);
    EXPECT_EQ(tracker.lastApp(), terminal);
    EXPECT_EQ(watcher.startCount, 1);
    int reports = 0;
    QObject::connect(&watcher, &tavrix::platform::ActiveApplicationWatcher::activated, [&] { ++reports; });
    watcher.activate(editor);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(tracker.lastApp(), editor);
}
