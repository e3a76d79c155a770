#include "Platform/Files/InotifyFolderWatcher.h"
#include "Platform/Files/TextCodec.h"
#include "tests/Markdown/MarkdownFixture.h"

#include <QCoreApplication>

using namespace tavrix;
using tavrix::test::MarkdownFixture;

namespace {

const QString reloaded = QStringLiteral("md: reloaded externally changed file");

class MarkdownExternalChangesTest : public MarkdownFixture {
protected:
    // A dirty document whose file another program then changes.
    void editThenChangeOnDisk(const QByteArray &theirs)
    {
        open(document(), "base");
        model->setOnExternalChangeConflict([this] { ++conflicts; });
        model->setText(QStringLiteral("mine"));
        saveElsewhere(document(), theirs);
        watcher->fire();
        scheduler.advance(MarkdownModel::externalChangeDelay);
    }

    int conflicts = 0;
};

} // namespace

TEST_F(MarkdownExternalChangesTest, ACleanDocumentFollowsTheDiskOneReadAfterABurstOfEvents)
{
    open(document(), "one");
    saveElsewhere(document(), "two");
    for (int i = 0; i < 10; ++i) {
        watcher->fire();
        scheduler.advance(0.01);
    }
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "one re-read waiting";
    scheduler.advance(MarkdownModel::externalChangeDelay - 0.02);
    EXPECT_EQ(model->text(), QStringLiteral("one")) << "180 ms after the last event, not before";
    scheduler.advance(0.02);
    EXPECT_EQ(model->text(), QStringLiteral("two"));
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(model->sourceSnapshot().revision, 2u);
    EXPECT_EQ(log.events(), QStringList{reloaded});
    scheduler.advance(2);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing ticks once the re-read has run";
}

TEST_F(MarkdownExternalChangesTest, UnsavedEditsMeetingANewVersionAskOnceAndKeepTheEdits)
{
    editThenChangeOnDisk("theirs");
    EXPECT_EQ(conflicts, 1);
    EXPECT_TRUE(model->hasPendingExternalChange());
    EXPECT_EQ(model->text(), QStringLiteral("mine"));
    EXPECT_TRUE(model->isDirty());

    scheduler.advance(10);
    EXPECT_EQ(contents(document()), QByteArray("theirs")) << "autosave waits for a decision";

    saveElsewhere(document(), "theirs, newer");
    watcher->fire();
    scheduler.advance(MarkdownModel::externalChangeDelay);
    EXPECT_EQ(conflicts, 2);
    ASSERT_TRUE(model->reloadExternalVersion());
    EXPECT_EQ(model->text(), QStringLiteral("theirs, newer"));
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(model->hasPendingExternalChange());
    EXPECT_EQ(log.events(), QStringList{reloaded});
    EXPECT_FALSE(model->reloadExternalVersion()) << "nothing waits any more";
}

TEST_F(MarkdownExternalChangesTest, AVersionEqualToTheEditorsTextMakesItCleanWithoutAReload)
{
    editThenChangeOnDisk("mine");
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(conflicts, 0);
    EXPECT_EQ(model->sourceSnapshot().revision, 1u);
    EXPECT_TRUE(log.events().isEmpty());
}

// A version with a line the editor does not hold is left unread: told once, never loaded, kept
// from autosave, and written over only by a save the user asks for.
TEST_F(MarkdownExternalChangesTest, AVersionTheEditorDoesNotHoldIsToldOnceAndLeftUnread)
{
    using Refusal = MarkdownTextFile::Refusal;
    open(document(), "base");
    model->setOnExternalChangeConflict([this] { ++conflicts; });
    std::vector<Refusal> told;
    model->setOnExternalChangeRefused([&told](Refusal refusal) { told.push_back(refusal); });
    saveElsewhere(document(), QByteArray(MarkdownTextFile::bound.lineLength + 1, 'x'));
    for (int event = 0; event < 2; ++event) {
        watcher->fire();
        scheduler.advance(MarkdownModel::externalChangeDelay);
    }
    EXPECT_EQ(told, std::vector{Refusal::lineTooLong});
    EXPECT_EQ(model->text(), QStringLiteral("base"));
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(model->sourceSnapshot().revision, 1u);

    model->setText(QStringLiteral("mine"));
    scheduler.advance(MarkdownModel::autosaveDelay);
    EXPECT_EQ(contents(document()), QByteArray(MarkdownTextFile::bound.lineLength + 1, 'x')) << "autosave wrote over it";
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->save());
    EXPECT_EQ(contents(document()), QByteArray("mine"));
    EXPECT_EQ(conflicts, 0);
    saveElsewhere(document(), QByteArray(MarkdownTextFile::bound.lineLength + 1, 'y'));
    watcher->fire();
    scheduler.advance(MarkdownModel::externalChangeDelay);
    EXPECT_EQ(told, (std::vector{Refusal::lineTooLong, Refusal::lineTooLong})) << "a version after a write is told again";
}

// Typing on before the folder's events arrive: autosave finds the version itself and keeps it.
TEST_F(MarkdownExternalChangesTest, AutosaveKeepsARefusedVersionItFindsBeforeTheFolderTellsOfIt)
{
    using Refusal = MarkdownTextFile::Refusal;
    open(document(), "base");
    std::vector<Refusal> told;
    model->setOnExternalChangeRefused([&told](Refusal refusal) { told.push_back(refusal); });
    const QByteArray theirs(MarkdownTextFile::bound.lineLength + 1, 'x');
    saveElsewhere(document(), theirs);
    model->setText(QStringLiteral("mine"));
    scheduler.advance(MarkdownModel::autosaveDelay);
    EXPECT_EQ(contents(document()), theirs);
    EXPECT_EQ(told, std::vector{Refusal::lineTooLong});
    EXPECT_TRUE(model->isDirty());
}

TEST_F(MarkdownExternalChangesTest, AnAgreeingVersionAlsoEndsAConflict)
{
    editThenChangeOnDisk("theirs");
    saveElsewhere(document(), "mine");
    watcher->fire();
    scheduler.advance(MarkdownModel::externalChangeDelay);
    EXPECT_FALSE(model->hasPendingExternalChange());
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(conflicts, 1);
}

TEST_F(MarkdownExternalChangesTest, KeepingTheLocalVersionWritesItOverTheirs)
{
    editThenChangeOnDisk("theirs");
    ASSERT_TRUE(model->keepLocalVersion());
    EXPECT_EQ(contents(document()), QByteArray("mine"));
    EXPECT_FALSE(model->hasPendingExternalChange());
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(model->keepLocalVersion()) << "nothing waits any more";
    watcher->fire();
    scheduler.advance(MarkdownModel::externalChangeDelay);
    EXPECT_EQ(conflicts, 1) << "its own write is no change";
}

TEST_F(MarkdownExternalChangesTest, AFailedKeepLeavesTheVersionWaiting)
{
    editThenChangeOnDisk("theirs");
    ASSERT_TRUE(QFile::remove(document()));
    ASSERT_TRUE(QDir().mkdir(document()));
    EXPECT_FALSE(model->keepLocalVersion());
    EXPECT_TRUE(model->hasPendingExternalChange());
    EXPECT_TRUE(model->isDirty());
}

TEST_F(MarkdownExternalChangesTest, SaveAsksAgainWhileTheConflictLastsAndAnswersWhatTheUserChose)
{
    editThenChangeOnDisk("theirs");
    model->setOnExternalChangeConflict([this] {
        ++conflicts;
        EXPECT_FALSE(model->save()) << "a save from inside the question does not ask again";
        model->keepLocalVersion();
    });
    EXPECT_TRUE(model->save());
    EXPECT_EQ(conflicts, 2);
    EXPECT_EQ(contents(document()), QByteArray("mine"));
}

TEST_F(MarkdownExternalChangesTest, AReloadTakesTheNewVersionsEncodingMarkAndLineBreaks)
{
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2)
                             + *platform::TextCodec::encode(QStringLiteral("théirs\r\nline\r\n"), QStringLiteral("UTF-16LE"));
    editThenChangeOnDisk(utf16);
    ASSERT_TRUE(model->reloadExternalVersion());
    EXPECT_EQ(model->text(), QStringLiteral("théirs\nline\n"));
    EXPECT_EQ(model->fileForm(), (MarkdownTextFile::Form{QStringLiteral("UTF-16LE"), true, MarkdownTextFile::LineBreak::crlf}));
    model->setText(model->text());
    ASSERT_TRUE(model->save());
    EXPECT_EQ(contents(document()), utf16);
}

TEST_F(MarkdownExternalChangesTest, WithoutAWatchSavesStillCompareWithTheDisk)
{
    watcher->refuse = true;
    open(document(), "one");
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("md: could not monitor changes for notes.md")});
    model->setText(QStringLiteral("mine"));
    saveElsewhere(document(), "theirs");
    EXPECT_FALSE(model->save());
    EXPECT_EQ(contents(document()), QByteArray("theirs"));
}

TEST_F(MarkdownExternalChangesTest, ADeletedDocumentChangesNothingUntilTheNextSave)
{
    open(document(), "one");
    ASSERT_TRUE(QFile::remove(document()));
    watcher->fire();
    scheduler.advance(MarkdownModel::externalChangeDelay);
    EXPECT_EQ(model->text(), QStringLiteral("one"));
    EXPECT_FALSE(model->isDirty());
    EXPECT_TRUE(log.events().isEmpty());
}

TEST_F(MarkdownExternalChangesTest, ANewDocumentStopsTheWatchAndItsPendingReRead)
{
    open(document(), "one");
    watcher->fire();
    model->newDocument();
    EXPECT_EQ(watcher->watched, QString());
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "the new document's autosave debounce only: its render is published at once";
    scheduler.advance(2);
    EXPECT_TRUE(log.events().isEmpty());
}

// The real watch on a real folder: events come from the kernel through the main loop.
namespace {

class MarkdownInotifyTest : public MarkdownFixture {
protected:
    MarkdownInotifyTest()
    {
        model = std::make_unique<MarkdownModel>(scheduler, preferences, std::make_unique<platform::InotifyFolderWatcher>(),
                                                platform::SerialQueue::Mode::synchronous);
        open(document(), "one");
        EXPECT_TRUE(log.errors().isEmpty());
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }
    // The kernel has queued the events by the time the file operation returns.
    void deliverFolderEvents() { QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(MarkdownInotifyTest, AnotherProgramsSaveIsReloaded)
{
    saveElsewhere(document(), "two");
    deliverFolderEvents();
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(MarkdownModel::externalChangeDelay);
    EXPECT_EQ(model->text(), QStringLiteral("two"));
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(log.events(), QStringList{reloaded});
    scheduler.advance(2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(MarkdownInotifyTest, TheEditorsOwnSaveIsNoChange)
{
    model->setText(QStringLiteral("two"));
    ASSERT_TRUE(model->save());
    scheduler.advance(2);
    deliverFolderEvents();
    ASSERT_EQ(scheduler.pendingCount(), 1u) << "the save raised events";
    scheduler.advance(MarkdownModel::externalChangeDelay);
    EXPECT_EQ(model->sourceSnapshot().revision, 1u);
    EXPECT_TRUE(log.events().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(MarkdownInotifyTest, AnUnrelatedFileInTheFolderCausesOneQuietReRead)
{
    put(document(QStringLiteral("other.txt")), "other");
    deliverFolderEvents();
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(MarkdownModel::externalChangeDelay);
    EXPECT_EQ(model->text(), QStringLiteral("one"));
    EXPECT_EQ(model->sourceSnapshot().revision, 1u);
    EXPECT_TRUE(log.events().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
