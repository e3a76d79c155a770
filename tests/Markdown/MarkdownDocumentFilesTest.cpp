#include "Platform/Files/TextCodec.h"
#include "tests/Markdown/MarkdownFixture.h"
#include "tests/Support/FileMode.h"

#include <optional>
#include <random>
#include <vector>

#include <unistd.h>

using namespace tavrix;
using tavrix::test::MarkdownFixture;
using tavrix::test::modeOf;

namespace {

class MarkdownDocumentFilesTest : public MarkdownFixture {
protected:
    static QByteArray encoded(const QString &text, const char *encoding)
    {
        return platform::TextCodec::encode(text, QString::fromLatin1(encoding)).value_or(QByteArray());
    }
    static QString backup() { return document() + QStringLiteral(".bak"); }
};

} // namespace

TEST_F(MarkdownDocumentFilesTest, AnUneditedSaveGivesTheFileBackByteForByte)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString text;
        const char *encoding;
        QByteArray saved; // empty: the bytes read
    };
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + encoded(QStringLiteral("# Tï\r\n"), "UTF-16LE");
    const QByteArray utf32 = QByteArray("\x00\x00\xFE\xFF", 4) + encoded(QStringLiteral("# 中\n"), "UTF-32BE");
    const Case cases[] = {
        {"UTF-8 without a mark", "# T\xC3\xAF\nx", QStringLiteral("# Tï\nx"), "UTF-8"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF# T\n", QStringLiteral("# T\n"), "UTF-8"},
        {"UTF-16 LE with a mark and CRLF", utf16, QStringLiteral("# Tï\n"), "UTF-16LE"},
        {"UTF-32 BE with a mark", utf32, QStringLiteral("# 中\n"), "UTF-32BE"},
        {"CRLF", "a\r\nb\r\n", QStringLiteral("a\nb\n"), "UTF-8"},
        {"CR only", "a\rb\r", QStringLiteral("a\nb\n"), "UTF-8"},
        {"mixed line ends", "a\r\nb\nc\r", QStringLiteral("a\nb\nc\n"), "UTF-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(document(), c.bytes);
        ASSERT_TRUE(opened(document()));
        EXPECT_EQ(model->text(), c.text);
        EXPECT_EQ(model->fileForm().encoding, QString::fromLatin1(c.encoding));
        EXPECT_FALSE(model->decodedViaFallback());
        model->setText(model->text());
        ASSERT_TRUE(model->save());
        EXPECT_EQ(contents(document()), c.saved.isEmpty() ? c.bytes : c.saved);
        EXPECT_FALSE(QFileInfo::exists(backup()));
    }
}

// In a file of mixed line breaks the lines an edit left keep theirs; new ones take the first
// break's style.
TEST_F(MarkdownDocumentFilesTest, AnEditOfMixedLineBreaksChangesOnlyTheEditedLines)
{
    struct Case {
        const char *name;
        QString text;
        QByteArray saved;
    };
    const Case cases[] = {
        {"a line changed", QStringLiteral("a\nB\nc\n"), "a\r\nB\nc\r"},
        {"a line inserted", QStringLiteral("a\nb\nnew\nc\n"), "a\r\nb\nnew\nc\r"},
        {"a line added at the end", QStringLiteral("a\nb\nc\nd"), "a\r\nb\nc\rd"},
        {"the first line removed", QStringLiteral("b\nc\n"), "b\nc\r"},
        {"everything replaced", QStringLiteral("x\ny"), "x\r\ny"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(document(), "a\r\nb\nc\r");
        ASSERT_TRUE(opened(document()));
        model->setText(c.text);
        ASSERT_TRUE(model->save());
        EXPECT_EQ(contents(document()), c.saved);
    }
}

// A file is read as UTF-8 exactly when a strict decoder takes it: no overlong forms, no encoded
// surrogates, nothing past U+10FFFF, no cut sequence; the others go to the guessed encodings.
TEST_F(MarkdownDocumentFilesTest, OnlyStrictUtf8IsReadAsUtf8)
{
    const QList<QByteArray> pieces{"a", "\n", "\r", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x91\xA9", "\xEF\xBB\xBF",
                                   "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF", "\xC0\x80", "\xE0\x80\xAF", "\xED\xA0\x80",
                                   "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\x80", "\xC3", "\xE4\xB8", "\xFF",
                                   QByteArray("\0", 1)};
    std::mt19937 random(11);
    for (int round = 0; round < 600; ++round) {
        QByteArray bytes = "x";
        const int length = int(random() % 6);
        for (int i = 0; i < length; ++i)
            bytes += pieces.at(qsizetype(random() % pieces.size()));
        put(document(), bytes);
        const std::optional<MarkdownTextFile::Contents> read = MarkdownTextFile::read(document());
        ASSERT_TRUE(read.has_value()) << bytes.toHex().toStdString();
        const std::optional<QString> strict = platform::TextCodec::decode(bytes, QStringLiteral("UTF-8"));
        ASSERT_EQ(read->decodedViaFallback, !strict.has_value()) << bytes.toHex().toStdString();
        if (strict) {
            ASSERT_EQ(read->text, QString(*strict).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'))
                << bytes.toHex().toStdString();
        }
    }
}

TEST_F(MarkdownDocumentFilesTest, AGuessedEncodingIsBackedUpOnceThenWrittenAgain)
{
    const QByteArray original = encoded(QStringLiteral("中文笔记\n"), "gb18030");
    put(document(), original);
    ::chmod(QFile::encodeName(document()).constData(), 0640);
    ASSERT_TRUE(opened(document()));
    EXPECT_EQ(model->text(), QStringLiteral("中文笔记\n"));
    EXPECT_EQ(model->fileForm().encoding, QStringLiteral("gb18030"));
    EXPECT_TRUE(model->decodedViaFallback());

    model->setText(QStringLiteral("中文笔记\n第二行\n"));
    ASSERT_TRUE(model->save());
    EXPECT_EQ(contents(backup()), original);
    EXPECT_EQ(modeOf(backup()), 0640u);
    EXPECT_EQ(contents(document()), encoded(QStringLiteral("中文笔记\n第二行\n"), "gb18030"));
    EXPECT_EQ(modeOf(document()), 0640u) << "a rewrite keeps the file's mode";
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("md: backed up fallback-decoded original to notes.md.bak")});

    model->setText(QStringLiteral("第三行\n"));
    ASSERT_TRUE(model->save());
    EXPECT_EQ(contents(backup()), original);
    EXPECT_EQ(log.events().size(), 1) << "one backup per read";
}

TEST_F(MarkdownDocumentFilesTest, AnExistingBackupIsNeverReplaced)
{
    put(backup(), "older");
    put(document(), encoded(QStringLiteral("旧\n"), "gb18030"));
    ASSERT_TRUE(opened(document()));
    model->setText(QStringLiteral("新\n"));
    ASSERT_TRUE(model->save());
    EXPECT_EQ(contents(backup()), QByteArray("older"));
    EXPECT_TRUE(log.errors().isEmpty());
}

TEST_F(MarkdownDocumentFilesTest, EditsALegacyEncodingCannotHoldSwitchTheFileToUtf8)
{
    put(document(), "caf\xE9\n");
    ASSERT_TRUE(opened(document()));
    EXPECT_EQ(model->text(), QStringLiteral("café\n"));
    EXPECT_EQ(model->fileForm().encoding, QStringLiteral("windows-1252"));
    model->setText(QStringLiteral("café 中\n"));
    ASSERT_TRUE(model->save());
    EXPECT_TRUE(log.events().contains(QStringLiteral("md: encoding can't represent edits — switching to UTF-8")));
    EXPECT_EQ(contents(document()), QStringLiteral("café 中\n").toUtf8());
    EXPECT_EQ(model->fileForm().encoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(contents(backup()), QByteArray("caf\xE9\n"));
}

TEST_F(MarkdownDocumentFilesTest, AByteWindows1252LacksFallsThroughToMacRoman)
{
    put(document(), "a\x81\n");
    ASSERT_TRUE(opened(document()));
    EXPECT_EQ(model->text(), QStringLiteral("a\u00C5\n"));
    EXPECT_EQ(model->fileForm().encoding, QStringLiteral("macintosh"));
}

TEST_F(MarkdownDocumentFilesTest, WhatCannotBeOpenedLeavesTheModelAsItWas)
{
    open(document(QStringLiteral("kept.md")), "kept");
    model->setText(QStringLiteral("kept, edited"));
    QDir().mkpath(document(QStringLiteral("folder.md")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(document(QStringLiteral("pipe.md"))).constData(), 0600), 0);
    for (const char *name : {"folder.md", "pipe.md", "missing.md"}) {
        SCOPED_TRACE(name);
        log.clear();
        EXPECT_FALSE(opened(document(QString::fromLatin1(name))));
        EXPECT_EQ(log.errors(), QStringList{QStringLiteral("md: openFile: could not decode ") + QString::fromLatin1(name)});
        EXPECT_EQ(model->text(), QStringLiteral("kept, edited"));
        EXPECT_EQ(model->currentFile(), document(QStringLiteral("kept.md")));
        EXPECT_TRUE(model->isDirty());
        EXPECT_EQ(model->sourceSnapshot().revision, 1u);
        EXPECT_EQ(preferences.stringValue(MarkdownModel::lastFileKey), document(QStringLiteral("kept.md")));
    }
}

// The file is read away from the main thread and taken a turn later: until then the model is
// as it was, and only the latest of several opens is taken.
TEST_F(MarkdownDocumentFilesTest, AnOpenIsTakenWhenItsReadIsBackAndOnlyTheLatestIsTaken)
{
    open(document(QStringLiteral("kept.md")), "kept");
    put(document(QStringLiteral("first.md")), "first");
    put(document(QStringLiteral("second.md")), "second");
    std::vector<bool> opening;
    QObject::connect(model.get(), &MarkdownModel::isOpeningChanged, [&opening](bool now) { opening.push_back(now); });
    std::optional<bool> first;
    std::optional<bool> second;
    model->openFile(document(QStringLiteral("first.md")), [&first](bool opened) { first = opened; });
    model->openFile(document(QStringLiteral("second.md")), [&second](bool opened) { second = opened; });
    EXPECT_TRUE(model->isOpening());
    EXPECT_EQ(model->text(), QStringLiteral("kept"));
    EXPECT_EQ(model->currentFile(), document(QStringLiteral("kept.md")));
    scheduler.runPending();
    EXPECT_FALSE(first.has_value()) << "an open another followed is dropped untold";
    EXPECT_EQ(second, true);
    EXPECT_EQ(model->text(), QStringLiteral("second"));
    EXPECT_EQ(model->currentFile(), document(QStringLiteral("second.md")));
    EXPECT_EQ(model->docStats().chars, 6);
    EXPECT_FALSE(model->isOpening());
    EXPECT_EQ(opening, (std::vector{true, true, false}));
}

TEST_F(MarkdownDocumentFilesTest, ANewDocumentOrTheModelsEndDropsAReadNotYetTaken)
{
    put(document(), "on disk");
    std::optional<bool> told;
    model->openFile(document(), [&told](bool opened) { told = opened; });
    model->newDocument();
    EXPECT_FALSE(model->isOpening());
    scheduler.runPending();
    EXPECT_FALSE(told.has_value());
    EXPECT_EQ(model->text(), QString());
    EXPECT_EQ(model->currentFile(), QString());
    EXPECT_FALSE(preferences.contains(MarkdownModel::lastFileKey));

    model->openFile(document(), [&told](bool opened) { told = opened; });
    model.reset();
    scheduler.runPending();
    EXPECT_FALSE(told.has_value()) << "the read's result finds no model and touches none";
}

// A file the editor could show only by holding the app is refused before it is loaded, and says why.
TEST_F(MarkdownDocumentFilesTest, AFileTheEditorDoesNotHoldIsRefusedWithItsReason)
{
    using Refusal = MarkdownTextFile::Refusal;
    const qsizetype most = MarkdownTextFile::bound.lineLength;
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<Refusal> refusal;
    } cases[] = {
        {"longest.md", "a\r\n" + QByteArray(most, 'b') + "\r\nc", std::nullopt},
        {"over.md", "a\n" + QByteArray(most + 1, 'b') + "\nc", Refusal::lineTooLong},
        {"over-cr.md", "a\r" + QByteArray(most + 1, 'b'), Refusal::lineTooLong},
        {"large.md", QByteArray(MarkdownTextFile::maxDocumentBytes + 1, '\n'), Refusal::tooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(document(QStringLiteral("kept.md")), "kept");
        log.clear();
        put(document(QString::fromLatin1(c.name)), c.bytes);
        EXPECT_EQ(opened(document(QString::fromLatin1(c.name))), !c.refusal);
        if (!c.refusal)
            continue;
        EXPECT_EQ(model->lastOpenRefusal(), *c.refusal);
        EXPECT_EQ(model->currentFile(), document(QStringLiteral("kept.md")));
        EXPECT_EQ(model->text(), QStringLiteral("kept"));
        if (*c.refusal == Refusal::lineTooLong) {
            EXPECT_EQ(log.errors(), QStringList{QStringLiteral("md: openFile: a line is longer than the editor holds in ") +
                                                QString::fromLatin1(c.name)});
        }
    }
}

TEST_F(MarkdownDocumentFilesTest, RestoreLastOpensOnlyARegularFile)
{
    preferences.set(MarkdownModel::lastFileKey, folder());
    model->restoreLast();
    EXPECT_EQ(model->currentFile(), QString());
    EXPECT_EQ(preferences.stringValue(MarkdownModel::lastFileKey), folder()) << "the preference stays";
    EXPECT_TRUE(log.errors().isEmpty());

    put(document(), "back");
    preferences.set(MarkdownModel::lastFileKey, document());
    model->restoreLast();
    scheduler.runPending();
    EXPECT_EQ(model->text(), QStringLiteral("back"));
}

TEST_F(MarkdownDocumentFilesTest, SaveWritesAFileDeletedOnDiskAgain)
{
    open(document(), "one");
    ASSERT_TRUE(QFile::remove(document()));
    model->setText(QStringLiteral("two"));
    EXPECT_TRUE(model->save());
    EXPECT_EQ(contents(document()), QByteArray("two"));
    EXPECT_EQ(modeOf(document()), 0600u);
}

TEST_F(MarkdownDocumentFilesTest, ADiskThatAlreadyHoldsTheEditorsTextIsNotWrittenAgain)
{
    open(document(), "one");
    model->setText(QStringLiteral("two"));
    saveElsewhere(document(), "two");
    const ino_t before = inode(document());
    EXPECT_TRUE(model->save());
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(inode(document()), before);
}

TEST_F(MarkdownDocumentFilesTest, ADifferentVersionOnDiskIsNeverOverwrittenBySave)
{
    open(document(), "one");
    int conflicts = 0;
    model->setOnExternalChangeConflict([&] { ++conflicts; });
    model->setText(QStringLiteral("mine"));
    saveElsewhere(document(), "theirs");
    EXPECT_FALSE(model->save());
    EXPECT_FALSE(model->save());
    EXPECT_EQ(contents(document()), QByteArray("theirs"));
    EXPECT_EQ(conflicts, 2) << "each save asks again";
    EXPECT_TRUE(model->hasPendingExternalChange());
    EXPECT_EQ(model->text(), QStringLiteral("mine"));
}

TEST_F(MarkdownDocumentFilesTest, AFailedWriteKeepsTheEditsAndSaysWhy)
{
    open(document(), "one");
    ASSERT_TRUE(QFile::remove(document()));
    ASSERT_TRUE(QDir().mkdir(document()));
    model->setText(QStringLiteral("two"));
    EXPECT_FALSE(model->save());
    EXPECT_TRUE(model->isDirty());
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors().at(0).startsWith(QStringLiteral("md: save failed: "))) << log.errors().at(0).toStdString();
    EXPECT_TRUE(QFileInfo(document()).isDir());
}

TEST_F(MarkdownDocumentFilesTest, ALinkedDocumentIsWrittenWhereTheLinkLeadsAndStaysALink)
{
    const QString target = folder(QStringLiteral("sync")) + QStringLiteral("/notes.md");
    put(target, "synced");
    ::chmod(QFile::encodeName(target).constData(), 0644);
    ASSERT_EQ(::symlink("../sync/notes.md", QFile::encodeName(document()).constData()), 0);
    ASSERT_TRUE(opened(document()));
    EXPECT_EQ(watcher->watched, folder(QStringLiteral("sync"))) << "other programs change the file there";
    model->setText(QStringLiteral("edited"));
    ASSERT_TRUE(model->save());
    EXPECT_TRUE(QFileInfo(document()).isSymLink());
    EXPECT_EQ(contents(target), QByteArray("edited"));
    EXPECT_EQ(modeOf(target), 0644u);
    EXPECT_EQ(model->currentFile(), document());
    EXPECT_EQ(model->windowTitle(), QStringLiteral("notes.md"));
    EXPECT_EQ(preferences.stringValue(MarkdownModel::lastFileKey), document());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("notes.md")});
}

TEST_F(MarkdownDocumentFilesTest, ALinkWhoseTargetWasDeletedGetsItsTargetBack)
{
    const QString target = folder(QStringLiteral("sync")) + QStringLiteral("/notes.md");
    put(target, "synced");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(document()).constData()), 0);
    ASSERT_TRUE(opened(document()));
    ASSERT_TRUE(QFile::remove(target));
    model->setText(QStringLiteral("again"));
    ASSERT_TRUE(model->save());
    EXPECT_TRUE(QFileInfo(document()).isSymLink());
    EXPECT_EQ(contents(target), QByteArray("again"));
}

TEST_F(MarkdownDocumentFilesTest, SaveAsMakesANewOwnerOnlyFileTheDocument)
{
    model->setText(QStringLiteral("draft"));
    const QString other = folder(QStringLiteral("elsewhere")) + QStringLiteral("/draft.md");
    ASSERT_TRUE(model->saveAs(other));
    EXPECT_EQ(contents(other), QByteArray("draft"));
    EXPECT_EQ(modeOf(other), 0600u);
    EXPECT_EQ(model->currentFile(), other);
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(preferences.stringValue(MarkdownModel::lastFileKey), other);
    EXPECT_EQ(watcher->watched, folder(QStringLiteral("elsewhere")));
}

TEST_F(MarkdownDocumentFilesTest, SaveAsIntoAFolderThatIsGoneFailsAndChangesNothing)
{
    open(document(), "one");
    model->setText(QStringLiteral("two"));
    const QString gone = test::TestHome::path() + QStringLiteral("/gone/notes.md");
    EXPECT_FALSE(model->saveAs(gone));
    EXPECT_FALSE(QFileInfo::exists(test::TestHome::path() + QStringLiteral("/gone")));
    EXPECT_EQ(model->currentFile(), document());
    EXPECT_TRUE(model->isDirty());
}

// Saves of the document that a kill cut off left partial files beside it: opening it sweeps
// them, beside a linked document's target too, and leaves every other file alone.
TEST_F(MarkdownDocumentFilesTest, OpeningADocumentSweepsWhatItsInterruptedSavesLeftBeside)
{
    const QString target = folder(QStringLiteral("sync")) + QStringLiteral("/notes.md");
    put(target, "synced");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(document()).constData()), 0);
    const QStringList partial{QStringLiteral(".notes.md.tmp-a1B2c3"), QStringLiteral(".notes.md.tmp-ZZZZZZ")};
    const QStringList others{QStringLiteral(".other.md.tmp-a1B2c3"), QStringLiteral("notes.md.tmp-a1B2c3"),
                             QStringLiteral(".notes.md.tmp-abc")};
    for (const QString &name : partial + others)
        put(folder(QStringLiteral("sync")) + u'/' + name, "partial");
    ASSERT_TRUE(opened(document()));
    QStringList left = QDir(folder(QStringLiteral("sync"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    QStringList expected = others + QStringList{QStringLiteral("notes.md")};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(log.events().contains(QStringLiteral("md: removed 2 partial file(s) beside notes.md"))) << log.events().join('\n').toStdString();
}
