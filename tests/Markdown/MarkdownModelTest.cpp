#include "tests/Markdown/MarkdownFixture.h"
#include "tests/Support/ChosenLanguage.h"

using namespace tavrix;
using tavrix::test::MarkdownFixture;

namespace {

class MarkdownModelTest : public MarkdownFixture {};

} // namespace

TEST_F(MarkdownModelTest, ANewModelIsEmptyUntitledAndClean)
{
    EXPECT_EQ(model->text(), QString());
    EXPECT_EQ(model->renderText(), QString());
    EXPECT_EQ(model->docStats(), MDDocStats{});
    EXPECT_EQ(model->currentFile(), QString());
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(model->sourceSnapshot(), MarkdownSourceSnapshot{});
    EXPECT_FALSE(model->previewBaseDir().has_value());
    EXPECT_FALSE(model->hasPendingExternalChange());
}

TEST_F(MarkdownModelTest, TheRenderCopyFollowsAQuarterSecondAfterTheLastWrite)
{
    QStringList rendered;
    QList<MDDocStats> stats;
    QObject::connect(model.get(), &MarkdownModel::renderTextChanged, [&](const QString &text) { rendered << text; });
    QObject::connect(model.get(), &MarkdownModel::docStatsChanged, [&](const MDDocStats &value) { stats << value; });
    for (const char *text : {"a", "ab", "abc", "abcd", "abcde"}) {
        model->setText(QString::fromLatin1(text));
        scheduler.advance(0.2);
    }
    EXPECT_TRUE(rendered.isEmpty());
    scheduler.advance(0.04);
    EXPECT_TRUE(rendered.isEmpty());
    scheduler.advance(0.02);
    EXPECT_EQ(rendered, QStringList{QStringLiteral("abcde")});
    EXPECT_EQ(stats, (QList<MDDocStats>{{5, 1, 1, 1}}));
}

TEST_F(MarkdownModelTest, ALoadPublishesAtOnceCleanWithTheNextRevision)
{
    model->setText(QStringLiteral("draft"));
    QList<MarkdownSourceSnapshot> snapshots;
    QObject::connect(model.get(), &MarkdownModel::sourceSnapshotChanged,
                     [&](const MarkdownSourceSnapshot &snapshot) { snapshots << snapshot; });
    put(document(), "# Notes\n");
    ASSERT_TRUE(opened(document()));
    EXPECT_EQ(model->text(), QStringLiteral("# Notes\n"));
    EXPECT_EQ(model->renderText(), QStringLiteral("# Notes\n"));
    EXPECT_EQ(model->docStats(), (MDDocStats{8, 1, 2, 1}));
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(model->currentFile(), document());
    EXPECT_EQ(model->previewBaseDir(), folder());
    EXPECT_EQ(preferences.stringValue(MarkdownModel::lastFileKey), document());
    EXPECT_EQ(watcher->watched, folder());
    EXPECT_EQ(snapshots, (QList<MarkdownSourceSnapshot>{{1, QStringLiteral("# Notes\n")}}));

    model->newDocument();
    EXPECT_EQ(model->sourceSnapshot(), (MarkdownSourceSnapshot{2, QString()}));
    EXPECT_EQ(model->currentFile(), QString());
    EXPECT_EQ(model->renderText(), QString());
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(preferences.contains(MarkdownModel::lastFileKey));
    EXPECT_EQ(watcher->watched, QString());
}

TEST_F(MarkdownModelTest, EveryWriteButALoadMarksTheDocumentDirtyAtOnce)
{
    open(document(), "same");
    QList<bool> announced;
    QObject::connect(model.get(), &MarkdownModel::isDirtyChanged, [&](bool dirty) { announced << dirty; });
    model->setText(QStringLiteral("same"));
    EXPECT_TRUE(model->isDirty()) << "the text it already had";
    EXPECT_EQ(announced, QList<bool>{true});
    model->setText(QStringLiteral("same"));
    EXPECT_EQ(announced, (QList<bool>{true, true})) << "equal values are announced too";
}

TEST_F(MarkdownModelTest, TheTitleNamesTheFileOrUntitledWithADotWhileDirty)
{
    {
        test::ChosenLanguage english(QStringLiteral("en"));
        EXPECT_EQ(model->windowTitle(), QStringLiteral("Untitled"));
        model->setText(QStringLiteral("x"));
        EXPECT_EQ(model->windowTitle(), QStringLiteral("\u2022 Untitled"));
    }
    {
        test::ChosenLanguage chinese(QStringLiteral("zh-Hans"));
        EXPECT_EQ(model->windowTitle(), QStringLiteral("\u2022 未命名"));
    }
    open(document(), "x");
    EXPECT_EQ(model->windowTitle(), QStringLiteral("notes.md"));
    model->setText(QStringLiteral("y"));
    EXPECT_EQ(model->windowTitle(), QStringLiteral("\u2022 notes.md"));
}

TEST_F(MarkdownModelTest, AutosaveWritesATitledDocumentOneAndAFifthSecondsAfterTheLastEdit)
{
    open(document(), "one");
    model->setText(QStringLiteral("two"));
    scheduler.advance(1.0);
    model->setText(QStringLiteral("three"));
    scheduler.advance(1.19);
    EXPECT_EQ(contents(document()), QByteArray("one"));
    scheduler.advance(0.02);
    EXPECT_EQ(contents(document()), QByteArray("three"));
    EXPECT_FALSE(model->isDirty());
}

TEST_F(MarkdownModelTest, AnUntitledDocumentIsNeverAutosaved)
{
    model->setText(QStringLiteral("draft"));
    scheduler.advance(60);
    EXPECT_TRUE(model->isDirty());
    EXPECT_EQ(QDir(test::TestHome::path()).entryList(QDir::Files | QDir::Hidden), QStringList{}) << "no file anywhere";
    EXPECT_FALSE(model->save());
}

TEST_F(MarkdownModelTest, AutosaveFailuresAreToldOnceUntilAWriteSucceeds)
{
    open(document(), "one");
    int told = 0;
    QObject::connect(&model->autosaveState(), &platform::SaveState::failed, [&] { ++told; });
    const auto editAndWait = [&](const char *text) {
        model->setText(QString::fromLatin1(text));
        scheduler.advance(MarkdownModel::autosaveDelay);
    };
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    editAndWait("two");
    editAndWait("three");
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(model->isDirty());
    EXPECT_EQ(log.errors().size(), 2);
    EXPECT_TRUE(log.errors().at(0).startsWith(QStringLiteral("md: save failed: "))) << log.errors().at(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(test::TestHome::path() + QStringLiteral("/docs"))) << "a folder that went away is not made again";

    QDir().mkpath(folder());
    editAndWait("four");
    EXPECT_EQ(contents(document()), QByteArray("four"));
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    editAndWait("five");
    EXPECT_EQ(told, 2);
}

TEST_F(MarkdownModelTest, NothingIsLeftTickingAfterAnOpen)
{
    put(document(), "# quiet");
    ASSERT_TRUE(opened(document()));
    scheduler.advance(2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
