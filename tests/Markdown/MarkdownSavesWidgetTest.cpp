#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MarkdownKeptText.h"
#include "DAVev/Markdown/QtMarkdownDialogs.h"
#include "Platform/Files/SaveLedger.h"
#include "tests/Markdown/MarkdownEditorWindowFixture.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/ShownMessageBox.h"

#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

namespace tavrix::test {
namespace {

using Alert = MarkdownDialogs::Alert;
using Kept = MarkdownKeptText::Kept;

// How the editor's texts reach the disk when a write fails: autosave's retries, and what a quit
// without a user to ask keeps and the next start offers.
class MarkdownSavesWidgetTest : public MarkdownEditorWindowFixture {
protected:
    static QStringList keptTexts()
    {
        QStringList texts;
        for (const Kept &kept : MarkdownKeptText::all())
            texts << QString::fromUtf8(contents(kept.file));
        return texts;
    }

    // The document's folder gone, so that no write reaches it, and back.
    void takeFolderAway() { ASSERT_TRUE(QDir().rename(m_folder, m_folder + QStringLiteral(".away"))); }
    void bringFolderBack() { ASSERT_TRUE(QDir().rename(m_folder + QStringLiteral(".away"), m_folder)); }

    // A titled document opened, typed into and left by a signal's quit that could not write it.
    void quitUnableToWrite(const QString &typed)
    {
        controller->show();
        openDocument(m_document, "one");
        text().moveCursor(QTextCursor::End);
        type(typed);
        takeFolderAway();
        controller->saveForUnattendedQuit();
    }

    const QString m_folder = folder();
    const QString m_document = document();
};

TEST_F(MarkdownSavesWidgetTest, AUserQuitAsksAndASignalQuitSavesSilently)
{
    controller->show();
    type(QStringLiteral("draft"));
    dialogs.alertAnswers = {2};
    EXPECT_FALSE(controller->prepareUserQuit()) << "cancel keeps the application running";
    LogCapture quitLog;
    controller->saveForUnattendedQuit();
    EXPECT_TRUE(quitLog.errors().empty());
    ASSERT_EQ(MarkdownKeptText::all().size(), 1) << "the untitled text is kept for the next start";
    const Kept untitled = MarkdownKeptText::all().front();
    EXPECT_EQ(contents(untitled.file), "draft");
    EXPECT_EQ(untitled.document, QString());
    EXPECT_EQ(modeOf(untitled.file), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(untitled.file).absolutePath()), 0700u);

    openDocument(document(), "one");
    type(QStringLiteral("+"));
    controller->saveForUnattendedQuit();
    EXPECT_EQ(contents(document()), "one+");
    EXPECT_EQ(MarkdownKeptText::all().size(), 1) << "a document written is not kept";

    type(QStringLiteral("-"));
    saveElsewhere(document(), "theirs");
    scheduler.advance(MarkdownModel::externalChangeDelay + 0.01);
    controller->saveForUnattendedQuit();
    EXPECT_EQ(contents(document()), "theirs") << "a signal's quit wrote over a version it had not seen";
    EXPECT_EQ(keptTexts(), (QStringList{"draft", "one+-"})) << "the edits are kept beside the untitled text, not in its file";
    EXPECT_EQ(MarkdownKeptText::all().back().document, document());
    EXPECT_TRUE(preferences.dataValue(MarkdownEditorWindowController::frameKey).has_value());
}

// The next start offers the text a signal's quit kept: restored, it is the untitled document
// with unsaved edits, in place of the last file; discarded, it is gone; unanswered, it waits.
TEST_F(MarkdownSavesWidgetTest, TheNextStartOffersTheKeptUntitledText)
{
    put(document(), "# Last file");
    struct Case {
        const char *name;
        int answer;
        bool restored;
        bool keptAfter;
    };
    const Case cases[] = {{"restore", 0, true, false}, {"discard", 1, false, false}, {"ask next time", 2, false, true}};
    for (const Case &c : cases) {
        start();
        preferences.remove(MarkdownModel::lastFileKey);
        controller->show();
        type(QStringLiteral("typed before the quit"));
        controller->saveForUnattendedQuit();

        preferences.set(MarkdownModel::lastFileKey, document());
        start();
        dialogs.alerts.clear();
        dialogs.alertAnswers = {c.answer};
        controller->offerKeptText();
        EXPECT_EQ(dialogs.alerts, std::vector<Alert>{Alert::keptText}) << c.name;
        ASSERT_EQ(controller->isVisible(), c.restored) << c.name;
        EXPECT_EQ(MarkdownKeptText::exists(), c.keptAfter) << c.name;
        if (c.restored) {
            scheduler.advance(2);
            EXPECT_EQ(text().toPlainText(), QStringLiteral("typed before the quit"));
            EXPECT_TRUE(editorModel().currentFile().isEmpty());
            EXPECT_TRUE(editorModel().isDirty());
            scheduler.runPending();
            EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("• Untitled"));
        }
        for (const Kept &kept : MarkdownKeptText::all())
            MarkdownKeptText::discard(kept);
    }
    start();
    controller->offerKeptText();
    EXPECT_EQ(dialogs.alerts.size(), 1u) << "nothing kept, nothing offered";
}

// Each quit keeps its own text: one not taken back yet is neither written over nor added to,
// and the next start offers them oldest first, with the single file an older version kept.
TEST_F(MarkdownSavesWidgetTest, EachQuitKeepsItsOwnTextAndTheNextStartOffersThemAll)
{
    put(AppPaths::keptMarkdownFile(), "older");
    controller->show();
    type(QStringLiteral("first"));
    controller->saveForUnattendedQuit();
    start();
    dialogs.alertAnswers = {2, 2};
    controller->offerKeptText();
    controller->show();
    type(QStringLiteral("second"));
    controller->saveForUnattendedQuit();
    EXPECT_EQ(keptTexts(), (QStringList{"older", "first", "second"}));

    start();
    dialogs.alerts.clear();
    dialogs.alertAnswers = {1, 2, 0};
    controller->offerKeptText();
    EXPECT_EQ(dialogs.alerts, (std::vector<Alert>{Alert::keptText, Alert::keptText, Alert::keptText}));
    EXPECT_EQ(keptTexts(), QStringList{"first"}) << "discarded, waiting, restored";
    EXPECT_EQ(editorModel().text(), QStringLiteral("second"));
}

// The edits of a document whose file refused them come back to that document, saved there
// once it takes them, and else where the user chooses.
TEST_F(MarkdownSavesWidgetTest, EditsADocumentRefusedAreRestoredToItAndSavedThereOrElsewhere)
{
    const QString elsewhere = folder(QStringLiteral("other")) + QStringLiteral("/saved.md");
    struct Case {
        const char *name;
        bool writableAgain;
    };
    const Case cases[] = {{"the folder is back", true}, {"the folder is still gone", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        quitUnableToWrite(QStringLiteral("+more"));
        ASSERT_EQ(MarkdownKeptText::all().size(), 1);
        EXPECT_EQ(MarkdownKeptText::all().front().document, m_document);
        if (c.writableAgain)
            bringFolderBack();

        start();
        dialogs.alerts.clear();
        dialogs.saveAsks.clear();
        dialogs.saveAnswers = {elsewhere};
        controller->offerKeptText();
        scheduler.advance(2);
        ASSERT_FALSE(dialogs.alerts.empty());
        EXPECT_EQ(dialogs.alerts.front(), Alert::keptDocument);
        EXPECT_EQ(MarkdownDialogs::title(Alert::keptDocument, QStringLiteral("notes.md")),
                  QStringLiteral("Restore the unsaved changes of notes.md?"));
        EXPECT_EQ(contents(c.writableAgain ? m_document : elsewhere), "one+more");
        EXPECT_EQ(dialogs.saveAsks.size(), c.writableAgain ? 0u : 1u);
        EXPECT_FALSE(editorModel().isDirty());
        EXPECT_FALSE(MarkdownKeptText::exists());
        if (!c.writableAgain)
            bringFolderBack();
        QFile::remove(elsewhere);
    }
}

// A kept text the editor cannot hold (over its bound, a line too long, not UTF-8) is offered
// as a file to save elsewhere, and stays through quits until it is answered.
TEST_F(MarkdownSavesWidgetTest, AKeptTextTheEditorCannotHoldIsOfferedAsAFile)
{
    const QByteArray tooLarge = QByteArray("a line of a long text\n").repeated(int(MarkdownTextFile::maxDocumentBytes / 22) + 10);
    const QByteArray longLine(MarkdownTextFile::bound.lineLength + 5, 'x');
    const QByteArray notUtf8("caf\xe9 \xff\xfe");
    const QString saved = folder(QStringLiteral("other")) + QStringLiteral("/saved.md");
    for (const QByteArray &bytes : {tooLarge, longLine, notUtf8}) {
        start();
        put(AppPaths::keptMarkdownFile(), bytes);
        dialogs.alerts.clear();
        dialogs.alertAnswers = {2};
        controller->offerKeptText();
        EXPECT_EQ(dialogs.alerts, std::vector<Alert>{Alert::keptUnopenable});
        controller->show();
        type(QStringLiteral("typed"));
        controller->saveForUnattendedQuit();
        ASSERT_EQ(MarkdownKeptText::all().size(), 2) << "the next quit kept its text beside it";
        EXPECT_EQ(contents(MarkdownKeptText::all().front().file), bytes);

        start();
        dialogs.alertAnswers = {0, 1};
        dialogs.saveAnswers = {saved};
        controller->offerKeptText();
        EXPECT_EQ(contents(saved), bytes) << "saved as it was kept, byte for byte";
        EXPECT_FALSE(MarkdownKeptText::exists());
    }
}

// The data folder cannot take the kept text: the cache does, and the next start offers it from
// there. Where none can, the quit names what it held, as the save rule's stores say theirs.
TEST_F(MarkdownSavesWidgetTest, AKeptTextGoesWhereThereIsRoomOrIsNamedWithWhatItHeld)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tavrix");
    const QString runtime = MarkdownKeptText::places().back();
    ASSERT_TRUE(QDir().mkpath(cache) && QDir().mkpath(runtime));
    platform::SaveLedger ledger(scheduler, folder(QStringLiteral("notes")) + QStringLiteral("/unsaved-at-quit"));
    ledger.watch(controller->keptTextState());
    controller->show();
    editorModel().setText(QStringLiteral("# Plans for the week\nMonday"));
    {
        BlockedDataFolder data;
        controller->saveForUnattendedQuit();
    }
    ASSERT_EQ(MarkdownKeptText::all().size(), 1);
    EXPECT_TRUE(MarkdownKeptText::all().front().file.startsWith(cache));
    dialogs.alertAnswers = {1};
    controller->offerKeptText();
    EXPECT_FALSE(MarkdownKeptText::exists());

    {
        BlockedDataFolder data;
        BlockedDataFolder cached(cache);
        BlockedDataFolder running(runtime);
        controller->saveForUnattendedQuit();
        const QList<platform::SaveLedger::Unsaved> unsaved = ledger.finish();
        ASSERT_EQ(unsaved.size(), 1);
        EXPECT_EQ(unsaved.front().name,
                  QStringLiteral("the untitled Markdown text \u201C# Plans for the week\u201D (27 characters)"));
    }
    EXPECT_EQ(platform::SaveLedger(scheduler, folder(QStringLiteral("notes")) + QStringLiteral("/unsaved-at-quit")).unsavedLastTime(),
              QStringList{QStringLiteral("the untitled Markdown text \u201C# Plans for the week\u201D (27 characters)")});
}

// Autosave's failure is told without holding anything up: the save ledger's retry writes the
// document once it can, with the alert still on screen and unanswered.
TEST_F(MarkdownSavesWidgetTest, AnAutosaveFailureIsToldWithoutHoldingItsRetry)
{
    QtMarkdownDialogs shown;
    start(&shown);
    platform::SaveLedger ledger(scheduler, folder(QStringLiteral("notes")) + QStringLiteral("/unsaved-at-quit"));
    ledger.watch(editorModel().autosaveState());
    controller->show();
    openDocument(m_document, "one");
    text().moveCursor(QTextCursor::End);
    type(QStringLiteral("+"));
    takeFolderAway();
    // A modal alert would wait here for an answer: this one gives it, and tells.
    bool held = false;
    QTimer answer;
    answer.setSingleShot(true);
    answer.callOnTimeout([&] {
        if (QMessageBox *box = shownMessageBox()) {
            held = true;
            box->close();
        }
    });
    answer.start(3000);
    scheduler.advance(MarkdownModel::autosaveDelay + 0.1);
    EXPECT_FALSE(held) << "the alert held the autosave until it was answered";
    QMessageBox *alert = shownMessageBox();
    ASSERT_NE(alert, nullptr) << "autosave's failure was not told";
    EXPECT_EQ(alert->text(), L("md.saveFailed.because", editorModel().lastSaveError()));

    bringFolderBack();
    scheduler.advance(platform::SaveLedger::firstRetryDelay + 0.1);
    EXPECT_EQ(contents(m_document), "one+") << "the retry did not write the document";
    EXPECT_EQ(shownMessageBox(), alert) << "the alert went unanswered";
    alert->close();
    controller.reset();
}

// A user's quit while the editor asks whether to save leaves that one question on screen.
TEST_F(MarkdownSavesWidgetTest, AQuitWhileTheEditorAsksAddsNoSecondQuestion)
{
    controller->show();
    type(QStringLiteral("draft"));
    bool quitLetGo = true;
    dialogs.onAlert = [&] { quitLetGo = controller->prepareUserQuit(); };
    dialogs.alertAnswers = {2};
    controller->newDocument();
    EXPECT_EQ(dialogs.alerts, std::vector<Alert>{Alert::close});
    EXPECT_FALSE(quitLetGo) << "the quit went on past the open question";
    EXPECT_EQ(editorModel().text(), QStringLiteral("draft"));
}

} // namespace
} // namespace tavrix::test
