#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Markdown/MDModeSwitch.h"
#include "DAVev/Markdown/MDPaneFade.h"
#include "DAVev/Markdown/MDToolButton.h"
#include "DAVev/Markdown/MarkdownEditorView.h"
#include "DAVev/Markdown/MarkdownEditorWindow.h"
#include "DAVev/Markdown/MarkdownEditorWindowController.h"
#include "DAVev/Markdown/MarkdownExporter.h"
#include "DAVev/Markdown/MarkdownKeptText.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/MarkdownSourceView.h"
#include "DAVev/Markdown/MarkdownTextFile.h"
#include "DAVev/Markdown/MarkdownTextView.h"
#include "DAVev/Markdown/MarkdownTopBar.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "tests/Markdown/MarkdownEditorWindowFixture.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeMarkdownDialogs.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeWebView.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/FileMode.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <gmock/gmock.h>

namespace tavrix::test {
namespace {

using Alert = MarkdownDialogs::Alert;

// The classes of the objects under `root`, itself included, that run a Qt timer.
QStringList timed(QObject &root)
{
    QList<QObject *> objects = root.findChildren<QObject *>();
    objects.prepend(&root);
    QStringList running;
    for (QObject *object : objects)
        if (!QAbstractEventDispatcher::instance()->registeredTimers(object).isEmpty())
            running.append(QString::fromLatin1(object->metaObject()->className()));
    return running;
}

class MarkdownEditorWindowWidgetTest : public MarkdownEditorWindowFixture {};

TEST_F(MarkdownEditorWindowWidgetTest, TheFirstShowOpensTheRememberedFileAndALaterShowKeepsTheEdits)
{
    put(document(), "# Kept");
    preferences.set(MarkdownModel::lastFileKey, document());
    EXPECT_FALSE(controller->isVisible());
    controller->show();
    scheduler.runPending();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(activation.activations, 1);
    EXPECT_EQ(text().toPlainText(), QStringLiteral("# Kept"));
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("notes.md"));
    EXPECT_EQ(controller->window()->minimumSize(), QSize(640, 480));

    controller->window()->close();
    EXPECT_FALSE(controller->isVisible());
    text().moveCursor(QTextCursor::End);
    type(QStringLiteral(", and more"));
    put(document(), "# Other");
    controller->show();
    EXPECT_EQ(editorModel().text(), QStringLiteral("# Kept, and more")) << "the second show read the file again";
    EXPECT_EQ(text().toPlainText(), QStringLiteral("# Kept, and more"));
}

TEST_F(MarkdownEditorWindowWidgetTest, TheDiscardCheckSavesTitledDocumentsAndAsksAboutUntitledText)
{
    enum class Start { titledDirty, titledDirtyChangedOnDisk, titledFailing, untitledEmpty, untitledSpaces };
    struct Case {
        const char *name;
        Start start;
        std::deque<int> answers;
        std::deque<std::optional<QString>> savePanel;
        bool passes;
        std::vector<Alert> alerts;
    };
    const QString elsewhere = folder(QStringLiteral("other")) + QStringLiteral("/saved.md");
    const std::vector<Case> cases{
        {"titled dirty: saved without asking", Start::titledDirty, {}, {}, true, {}},
        {"changed on disk, reload", Start::titledDirtyChangedOnDisk, {0}, {}, true, {Alert::externalChange}},
        {"changed on disk, keep", Start::titledDirtyChangedOnDisk, {1}, {}, true, {Alert::externalChange}},
        {"changed on disk, cancel", Start::titledDirtyChangedOnDisk, {2}, {}, false, {Alert::externalChange}},
        {"failed save, cancel", Start::titledFailing, {2}, {}, false, {Alert::saveFailedClose}},
        {"failed save, discard", Start::titledFailing, {1}, {}, true, {Alert::saveFailedClose}},
        {"failed save, save as", Start::titledFailing, {0}, {elsewhere}, true, {Alert::saveFailedClose}},
        {"untitled and empty", Start::untitledEmpty, {}, {}, true, {}},
        {"untitled spaces, save", Start::untitledSpaces, {0}, {elsewhere}, true, {Alert::close}},
        {"untitled spaces, save panel cancelled", Start::untitledSpaces, {0}, {std::nullopt}, false, {Alert::close}},
        {"untitled spaces, discard", Start::untitledSpaces, {1}, {}, true, {Alert::close}},
        {"untitled spaces, cancel", Start::untitledSpaces, {2}, {}, false, {Alert::close}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        QFile::remove(elsewhere);
        editorModel().newDocument();
        if (QFileInfo(document()).isDir())
            QDir(document()).removeRecursively();
        switch (each.start) {
        case Start::untitledEmpty:
            editorModel().setText({});
            break;
        case Start::untitledSpaces:
            editorModel().setText(QStringLiteral("   "));
            break;
        default:
            openDocument(document(), "one");
            editorModel().setText(QStringLiteral("two"));
            break;
        }
        if (each.start == Start::titledDirtyChangedOnDisk)
            saveElsewhere(document(), "theirs");
        if (each.start == Start::titledFailing) {
            ASSERT_TRUE(QFile::remove(document()));
            ASSERT_TRUE(QDir().mkdir(document()));
        }
        dialogs.alerts.clear();
        dialogs.alertAnswers = each.answers;
        dialogs.saveAnswers = each.savePanel;
        EXPECT_EQ(controller->canDiscardCurrent(), each.passes);
        EXPECT_EQ(dialogs.alerts, each.alerts);
        if (each.start == Start::titledDirty) {
            EXPECT_EQ(contents(document()), "two");
        }
        if (!each.savePanel.empty() && each.savePanel.front()) {
            EXPECT_EQ(contents(elsewhere), each.start == Start::untitledSpaces ? "   " : "two");
        }
        scheduler.advance(2);
    }
}

TEST_F(MarkdownEditorWindowWidgetTest, NewOnADirtyTitledDocumentSavesItFirst)
{
    controller->show();
    openDocument(document(), "one");
    editorModel().setText(QStringLiteral("two"));
    controller->newDocument();
    EXPECT_EQ(contents(document()), "two");
    EXPECT_TRUE(editorModel().currentFile().isEmpty());
    EXPECT_TRUE(text().toPlainText().isEmpty());
    EXPECT_TRUE(dialogs.alerts.empty());
}

TEST_F(MarkdownEditorWindowWidgetTest, SavePanelsProposeTheirNameInTheFilesFolder)
{
    controller->show();
    type(QStringLiteral("x"));
    controller->saveOrSaveAs();
    ASSERT_EQ(dialogs.saveAsks.size(), 1u);
    EXPECT_EQ(dialogs.saveAsks[0].folder, std::nullopt);
    EXPECT_TRUE(dialogs.alerts.empty()) << "a cancelled panel says nothing";

    openDocument(document(), "one");
    editorModel().setText(QStringLiteral("two"));
    ASSERT_TRUE(QFile::remove(document()));
    ASSERT_TRUE(QDir().mkdir(document()));
    controller->saveOrSaveAs();
    ASSERT_EQ(dialogs.saveAsks.size(), 2u) << "a failed save falls back to the save panel";
    EXPECT_EQ(dialogs.saveAsks[1].folder, folder());

    dialogs.saveAnswers = {document()};
    EXPECT_FALSE(controller->saveAs());
    EXPECT_EQ(dialogs.alerts, std::vector{Alert::saveFailed});
    ASSERT_EQ(dialogs.alertBodies.size(), 1u);
    EXPECT_THAT(editorModel().lastSaveError().toStdString(), testing::HasSubstr("Is a directory"));
    EXPECT_EQ(dialogs.alertBodies[0], L("md.saveFailed.because", editorModel().lastSaveError())) << "the alert names what failed";
}

TEST_F(MarkdownEditorWindowWidgetTest, ExportingAnUntitledDocumentProposesABareName)
{
    controller->show();
    type(QStringLiteral("# A"));
    controller->exportDocument(MarkdownExportFormat::pdf);
    ASSERT_EQ(dialogs.exportAsks.size(), 1u);
    EXPECT_FALSE(dialogs.exportAsks[0].proposedPath.contains(u'/')) << dialogs.exportAsks[0].proposedPath.toStdString();
    EXPECT_EQ(dialogs.exportAsks[0].format, MarkdownExportFormat::pdf);

    openDocument(document(QStringLiteral("Report.md")), "# B");
    controller->exportDocument(MarkdownExportFormat::html);
    EXPECT_EQ(dialogs.exportAsks[1].proposedPath, folder() + QStringLiteral("/Report.html"));
}

TEST_F(MarkdownEditorWindowWidgetTest, TheStatusBarShowsWhereARunningExportIsUntilItEnds)
{
    controller->show();
    openDocument(document(QStringLiteral("Report.md")), "# Report");
    const QString counts = view().statusLabel().text();
    const QString destination = folder() + QStringLiteral("/Report.pdf");
    dialogs.exportAnswers = {destination};
    controller->exportDocument(MarkdownExportFormat::pdf);
    ASSERT_FALSE(views.empty());
    FakeWebView *web = views.back();
    const auto shows = [&](const char *key) { return L(key, QStringLiteral("PDF")) + QStringLiteral("    ") + counts; };
    EXPECT_EQ(view().statusLabel().text(), shows("md.export.loading"));
    EXPECT_EQ(view().statusLabel().text(), QStringLiteral("Exporting PDF: loading the page…    ") + counts);

    web->finishLoad();
    EXPECT_EQ(view().statusLabel().text(), shows("md.export.rendering"));
    web->answerScript(QVariant());
    web->settleAsync(true);
    EXPECT_EQ(view().statusLabel().text(), shows("md.export.producing"));
    web->answerScript(QVariantList{860.0, 1000.0});
    scheduler.advance(MarkdownExporter::layoutWait);
    ASSERT_EQ(web->pendingPdfs.size(), 1u);
    EXPECT_EQ(view().statusLabel().text(), shows("md.export.producing"));
    web->answerPdf("%PDF-1.4 fake");
    EXPECT_EQ(view().statusLabel().text(), counts) << "the note goes once the file is written";
    EXPECT_TRUE(QFile::exists(destination));

    // A failed export takes its note away too.
    dialogs.exportAnswers = {folder() + QStringLiteral("/never.pdf")};
    controller->exportDocument(MarkdownExportFormat::pdf);
    EXPECT_NE(view().statusLabel().text(), counts);
    views.back()->finishLoad(false);
    EXPECT_EQ(view().statusLabel().text(), counts);
    scheduler.runPending();
    EXPECT_TRUE(MarkdownExporter::live().empty());
}

TEST_F(MarkdownEditorWindowWidgetTest, AlertsCarryTheirKeysAndButtonsInOrder)
{
    const auto keys = [](Alert alert) {
        const auto texts = MarkdownDialogs::texts(alert);
        return QStringList{texts.titleKey, texts.bodyKey} + texts.buttonKeys;
    };
    EXPECT_EQ(keys(Alert::saveFailed), (QStringList{"md.saveFailed.title", "md.saveFailed.body"}));
    EXPECT_EQ(keys(Alert::externalChange),
              (QStringList{"md.external.title", "md.external.body", "md.external.reload", "md.external.keep", "common.cancel"}));
    EXPECT_EQ(keys(Alert::openFailed), (QStringList{"md.openFailed.title", "md.openFailed.body"}));
    EXPECT_EQ(keys(Alert::openTooLarge), (QStringList{"md.openFailed.title", "md.openTooLarge.body"}));
    EXPECT_EQ(keys(Alert::openLineTooLong), (QStringList{"md.openFailed.title", "md.openLineTooLong.body"}));
    EXPECT_EQ(keys(Alert::close), (QStringList{"md.close.title", "md.close.body", "common.save", "md.close.discard", "common.cancel"}));
    EXPECT_EQ(keys(Alert::saveFailedClose),
              (QStringList{"md.saveFailed.title", "md.saveFailed.body", "md.saveAs", "md.close.discard", "common.cancel"}));
    EXPECT_EQ(keys(Alert::keptDocument),
              (QStringList{"md.keptDoc.title", "md.keptDoc.body", "md.kept.restore", "md.close.discard", "md.kept.later"}));
    EXPECT_EQ(keys(Alert::keptUnopenable),
              (QStringList{"md.keptFile.title", "md.keptFile.body", "md.saveAs", "md.close.discard", "md.kept.later"}));
    for (const Alert alert : {Alert::saveFailed, Alert::externalChange, Alert::openFailed, Alert::openTooLarge,
                              Alert::openLineTooLong, Alert::close, Alert::saveFailedClose, Alert::keptText,
                              Alert::keptDocument, Alert::keptUnopenable})
        for (const QString &key : keys(alert))
            EXPECT_NE(L10n::string(key), key) << key.toStdString() << " has no English text";
}

TEST_F(MarkdownEditorWindowWidgetTest, AnOpenThatFailsSaysSoAndKeepsTheDocument)
{
    controller->show();
    type(QStringLiteral("mine"));
    dialogs.alertAnswers = {1};
    dialogs.openAnswers = {folder() + QStringLiteral("/missing.md")};
    controller->open();
    scheduler.runPending();
    EXPECT_EQ(dialogs.alerts, (std::vector{Alert::close, Alert::openFailed}));
    EXPECT_EQ(editorModel().text(), QStringLiteral("mine"));
}

// While a chosen file is read, the document it replaces takes no edit: keys typed meanwhile go
// into the file once it is in, or back into the document when the file is refused.
TEST_F(MarkdownEditorWindowWidgetTest, KeysTypedWhileAFileIsReadGoWhereTheUserSeesThem)
{
    controller->show();
    openDocument(document(), "old");
    const QString other = folder() + QStringLiteral("/other.md");
    put(other, "new");
    dialogs.openAnswers = {other};
    controller->open();
    ASSERT_TRUE(editorModel().isOpening());
    type(QStringLiteral("ab"));
    EXPECT_FALSE(view().sourceView().buffer().replace({0, 0}, QStringLiteral("x"))) << "nor does the toolbar";
    EXPECT_EQ(text().toPlainText(), QStringLiteral("old"));
    scheduler.runPending();
    EXPECT_EQ(editorModel().currentFile(), other);
    EXPECT_EQ(text().toPlainText(), QStringLiteral("abnew"));
    EXPECT_EQ(editorModel().text(), QStringLiteral("abnew"));

    dialogs.openAnswers = {folder() + QStringLiteral("/missing.md")};
    controller->open();
    type(QStringLiteral("c"));
    scheduler.runPending();
    EXPECT_EQ(dialogs.alerts, (std::vector{Alert::openFailed}));
    EXPECT_EQ(editorModel().currentFile(), other);
    EXPECT_EQ(text().toPlainText(), QStringLiteral("abcnew"));
}

// A document larger than the editor opens is refused at once with its reason, never loaded.
TEST_F(MarkdownEditorWindowWidgetTest, AnOpenOfADocumentTooLargeSaysSoAndKeepsTheDocument)
{
    controller->show();
    type(QStringLiteral("mine"));
    const QString large = folder() + QStringLiteral("/large.md");
    for (const qint64 size : {MarkdownTextFile::maxDocumentBytes + 1, qint64(50) * 1024 * 1024}) {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.write(QByteArray(size, 'a')) == size);
        file.close();
        dialogs.alerts.clear();
        dialogs.alertAnswers = {1};
        dialogs.openAnswers = {large};
        controller->open();
        scheduler.runPending();
    scheduler.runPending();
        EXPECT_EQ(dialogs.alerts, (std::vector{Alert::close, Alert::openTooLarge}));
        EXPECT_EQ(editorModel().text(), QStringLiteral("mine"));
    }
}

// A line the source pane could lay out only by holding the app is refused at the open, with the
// bound in the alert, and when another program's save makes one, with a notice that comes once.
TEST_F(MarkdownEditorWindowWidgetTest, ADocumentWithALineTooLongIsRefusedAtOpenAndAtReload)
{
    const QString bound = QStringLiteral("It has a line longer than 10000 characters, which the editor cannot lay out without "
                                         "stalling. Break that line into shorter ones in another editor, or open another file.");
    controller->show();
    openDocument(document(), "short");
    const QString longLine = folder() + QStringLiteral("/line.md");
    put(longLine, "# Title\n" + QByteArray(3'000'000, 'a') + "\n");
    dialogs.openAnswers = {longLine};
    controller->open();
    scheduler.runPending();
    EXPECT_EQ(dialogs.alerts, (std::vector{Alert::openLineTooLong}));
    EXPECT_EQ(dialogs.alertBodies, (std::vector{bound}));
    EXPECT_EQ(editorModel().currentFile(), document());
    EXPECT_EQ(text().toPlainText(), QStringLiteral("short"));

    saveElsewhere(document(), QByteArray(20'000, 'b'));
    for (int burst = 0; burst < 2; ++burst) {
        editorWatcher->fire();
        scheduler.advance(1);
    }
    const std::pair<QString, QString> refused{
        QStringLiteral("The file changed on disk"),
        QStringLiteral("Another program gave this file a line longer than 10000 characters, which the editor cannot lay out "
                       "without stalling, so it was not reloaded. Your text stays; saving writes it over that version.")};
    EXPECT_EQ(dialogs.notices, (std::vector{refused})) << "told once for one version, however many events follow";
    EXPECT_EQ(text().toPlainText(), QStringLiteral("short"));
    EXPECT_FALSE(editorModel().isDirty());

    saveElsewhere(document(), "readable");
    editorWatcher->fire();
    scheduler.advance(1);
    EXPECT_EQ(text().toPlainText(), QStringLiteral("readable"));
    saveElsewhere(document(), QByteArray(MarkdownTextFile::maxDocumentBytes + 1, 'c'));
    editorWatcher->fire();
    scheduler.advance(1);
    ASSERT_EQ(dialogs.notices.size(), 2u) << "a later refused version is told again";
    EXPECT_EQ(dialogs.notices.back().second,
              QStringLiteral("Another program made this file larger than 4 MB, more than the editor opens, so it was not "
                             "reloaded. Your text stays; saving writes it over that version."));
    EXPECT_EQ(text().toPlainText(), QStringLiteral("readable"));
}

// A paste takes the document no further than an open would, and makes no line the source pane
// could lay out only by holding the app.
TEST_F(MarkdownEditorWindowWidgetTest, APastePastTheSourcePanesBoundSaysSoAndKeepsTheDocument)
{
    controller->show();
    type(QStringLiteral("mine"));
    const QString lines = (QString(99, u'a') + u'\n').repeated(int(MarkdownTextFile::maxDocumentBytes / 100) + 1);
    const struct {
        QString pasted;
        QString notice;
    } cases[] = {
        {lines, QStringLiteral("Not pasted: the document would grow past 4 MB, more than the editor holds. Paste it in parts into "
                               "separate documents.")},
        {QString(1'000'000, u'['), QStringLiteral("Not pasted: it would make a line longer than 10000 characters, which the "
                                                  "editor cannot lay out without stalling. Break it into shorter lines first.")},
    };
    for (const auto &c : cases) {
        dialogs.notices.clear();
        pasteboard.copy({{"text/plain", c.pasted.toUtf8()}});
        QTest::keyClick(&text(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dialogs.notices, (std::vector<std::pair<QString, QString>>{{QString(), c.notice}}));
        scheduler.advance(2);
        EXPECT_EQ(editorModel().text(), QStringLiteral("mine"));
    }
    pasteboard.copy({{"text/plain", QByteArray(" and more\nlines")}});
    QTest::keyClick(&text(), Qt::Key_V, Qt::ControlModifier);
    scheduler.advance(2);
    EXPECT_EQ(editorModel().text(), QStringLiteral("mine and more\nlines"));
}

TEST_F(MarkdownEditorWindowWidgetTest, TheConflictsThirdButtonChangesNothingAndTheNextSaveAsksAgain)
{
    controller->show();
    openDocument(document(), "one");
    type(QStringLiteral("!"));
    saveElsewhere(document(), "theirs");
    dialogs.alertAnswers = {2};
    controller->saveOrSaveAs();
    EXPECT_EQ(contents(document()), "theirs");
    EXPECT_EQ(editorModel().text(), QStringLiteral("!one"));
    EXPECT_TRUE(dialogs.saveAsks.empty());
    dialogs.alertAnswers = {1};
    controller->saveOrSaveAs();
    EXPECT_EQ(dialogs.alerts, (std::vector{Alert::externalChange, Alert::externalChange}));
    EXPECT_EQ(contents(document()), "!one");
}

TEST_F(MarkdownEditorWindowWidgetTest, TheTitleFollowsTheModelOnTheNextTurn)
{
    controller->show();
    openDocument(document(), "one");
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("notes.md"));
    type(QStringLiteral("x"));
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("notes.md")) << "the title changed before the model's turn ended";
    scheduler.runPending();
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("• notes.md"));
    EXPECT_TRUE(bar().dirtyDot().isVisibleTo(&bar()));
    scheduler.advance(MarkdownModel::autosaveDelay + 0.1);
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("notes.md"));
    EXPECT_EQ(contents(document()), "xone");
}

// A long paste goes in over turns of the event loop: the model has all of it from the first,
// keys typed meanwhile wait and then land after it in order, and the paste undoes in one step,
// which takes it back over turns too.
TEST_F(MarkdownEditorWindowWidgetTest, KeysTypedWhileALongPasteGoesInLandAfterItAndItUndoesInOneStep)
{
    controller->show();
    type(QStringLiteral("ab"));
    QString pasted;
    for (int line = 0; line < 3000; ++line)
        pasted += QStringLiteral("line %1 of the paste\n").arg(line);
    pasteboard.copy({{"text/plain", pasted.toUtf8()}});
    QTest::keyClick(&text(), Qt::Key_V, Qt::ControlModifier);
    QtTextBuffer &buffer = view().sourceView().buffer();
    ASSERT_TRUE(buffer.isFilling());
    EXPECT_EQ(editorModel().text(), QStringLiteral("ab") + pasted);
    EXPECT_TRUE(editorModel().isDirty());
    type(QStringLiteral("XY"));
    EXPECT_FALSE(text().toPlainText().contains(u'X')) << "a key went into the half-built text";
    int turns = 0;
    while (buffer.isFilling() && turns < 1000) {
        scheduler.runPending();
        ++turns;
    }
    const QString typed = QStringLiteral("ab") + pasted + QStringLiteral("XY");
    EXPECT_EQ(text().toPlainText(), typed);
    EXPECT_EQ(editorModel().text(), typed);
    QTest::keyClick(&text(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text().toPlainText(), QStringLiteral("ab") + pasted);
    QTest::keyClick(&text(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(buffer.isFilling()) << "the paste was taken back in one turn";
    scheduler.runPending();
    EXPECT_EQ(text().toPlainText(), QStringLiteral("ab"));
    EXPECT_EQ(editorModel().text(), QStringLiteral("ab"));
}

// A signal's quit in the middle of a long paste keeps the paste and the keys typed meanwhile.
TEST_F(MarkdownEditorWindowWidgetTest, ASignalQuitDuringALongPasteSavesItWhole)
{
    controller->show();
    openDocument(document(), "one");
    const QString pasted = QStringLiteral("a paste line\n").repeated(20000);
    pasteboard.copy({{"text/plain", pasted.toUtf8()}});
    QTest::keyClick(&text(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(view().sourceView().buffer().isFilling());
    type(QStringLiteral("!"));
    controller->saveForUnattendedQuit();
    EXPECT_EQ(contents(document()), (pasted + QStringLiteral("!one")).toUtf8());
}

// A document as long as the editor opens goes into the source over turns as well, outside undo.
TEST_F(MarkdownEditorWindowWidgetTest, ALongDocumentOpensOverSeveralTurnsWithoutUndo)
{
    controller->show();
    const QByteArray lines = QByteArray("a line of the document\n").repeated(20000);
    put(document(), lines);
    ASSERT_TRUE(openNow(editorModel(), scheduler, document()));
    QtTextBuffer &buffer = view().sourceView().buffer();
    ASSERT_TRUE(buffer.isFilling());
    EXPECT_LT(text().document()->characterCount(), lines.size() / 2);
    type(QStringLiteral("#"));
    for (int turns = 0; buffer.isFilling() && turns < 1000; ++turns)
        scheduler.runPending();
    EXPECT_EQ(text().toPlainText(), QStringLiteral("#") + QString::fromUtf8(lines));
    EXPECT_EQ(editorModel().text(), text().toPlainText());
    EXPECT_TRUE(editorModel().isDirty());
    QTest::keyClick(&text(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text().toPlainText(), QString::fromUtf8(lines));
    EXPECT_FALSE(text().document()->isUndoAvailable()) << "the opened text itself is no undo step";
}

// After the quit sequence let the editor go, the application's own quit closes its shown
// windows: the editor asks nothing a second time (a signal's quit has no user to answer).
TEST_F(MarkdownEditorWindowWidgetTest, AQuitThatLetTheEditorGoAsksNothingMore)
{
    controller->show();
    type(QStringLiteral("draft"));
    controller->saveForUnattendedQuit();
    QApplication::closeAllWindows();
    EXPECT_TRUE(dialogs.alerts.empty()) << "the signal's quit showed an alert";

    controller->show();
    dialogs.alertAnswers = {1};
    ASSERT_TRUE(controller->prepareUserQuit()) << "discard lets the quit go on";
    QApplication::closeAllWindows();
    EXPECT_EQ(dialogs.alerts.size(), 1u) << "the user was asked twice";
}

TEST_F(MarkdownEditorWindowWidgetTest, AClosedWindowLetsItsWebViewGoAndNothingTicks)
{
    controller->show();
    ASSERT_NE(view().previewView(), nullptr);
    ASSERT_EQ(views.size(), 1u);
    type(QStringLiteral("# A"));
    dialogs.alertAnswers = {2};
    controller->window()->close();
    EXPECT_TRUE(controller->isVisible()) << "a cancelled close closed";
    dialogs.alertAnswers = {1};
    controller->window()->close();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(view().previewView(), nullptr);
    scheduler.advance(5);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    controller->show();
    EXPECT_EQ(views.size(), 2u) << "the preview was not built anew";
    EXPECT_EQ(text().toPlainText(), QStringLiteral("# A"));
}

// While nobody types, nothing in the shown editor wakes the process: no timer of its own and
// no blinking caret. A field of another window keeps the desktop's blink.
TEST_F(MarkdownEditorWindowWidgetTest, AnIdleEditorRunsNoTimerAndItsCaretHoldsStill)
{
    QStyleHints &hints = *QGuiApplication::styleHints();
    const int desktopFlash = hints.cursorFlashTime();
    ASSERT_GT(desktopFlash, 0) << "the platform blinks no caret: nothing to hold still";
    controller->show();
    QWidget &window = *controller->window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    text().setFocus();
    ASSERT_TRUE(text().hasFocus());
    type(QStringLiteral("# A"));
    scheduler.advance(5);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(timed(window), QStringList());

    QLineEdit field;
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    EXPECT_EQ(hints.cursorFlashTime(), desktopFlash);
    EXPECT_FALSE(timed(field).isEmpty()) << "the other window's field does not blink";
}

TEST_F(MarkdownEditorWindowWidgetTest, AnImageWithoutACopyIsReferencedByItsEncodedName)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("plain.png"), QStringLiteral("![](plain.png)")},
        {QStringLiteral("my photo (1).png"), QStringLiteral("![](my%20photo%20%281%29.png)")},
        {QStringLiteral("a<b>%.png"), QStringLiteral("![](a%3Cb%3E%25.png)")},
    };
    for (const auto &[name, reference] : cases)
        EXPECT_EQ(MarkdownEditorWindowController::imageReference(name), reference);

    controller->show();
    put(folder() + QStringLiteral("/my photo (1).png"), "png");
    dialogs.imageAnswers = {folder() + QStringLiteral("/my photo (1).png")};
    controller->insertImage();
    EXPECT_EQ(editorModel().text(), QStringLiteral("![](my%20photo%20%281%29.png)"));
}

TEST_F(MarkdownEditorWindowWidgetTest, AnImageDroppedWhoseFileIsGoneSaysWhyAfterTheDrop)
{
    controller->show();
    openDocument(document(), "text");
    const QString gone = folder() + QStringLiteral("/gone.png");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(gone)});
    QWidget *target = text().viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    EXPECT_TRUE(dialogs.notices.empty()) << "nothing waits on the user inside the drop";
    scheduler.runPending();
    const QString reason = gone + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT));
    EXPECT_EQ(dialogs.notices, (std::vector<std::pair<QString, QString>>{{QString(), L("md.image.failed", reason)}}));
    EXPECT_EQ(dialogs.notices.front().second, QStringLiteral("The image could not be added: ") + reason + u'.');
    EXPECT_FALSE(editorModel().text().contains(QStringLiteral("![]"))) << editorModel().text().toStdString();
}

// The editor view and its top bar.

TEST_F(MarkdownEditorWindowWidgetTest, EachModeShowsItsRowsAndPanes)
{
    struct Case {
        MDDisplayMode mode;
        bool toc;
        bool toolbar;
        bool source;
        bool preview;
    };
    const Case cases[] = {
        {MDDisplayMode::edit, false, true, true, false},  {MDDisplayMode::split, false, true, true, true},
        {MDDisplayMode::preview, false, false, false, true}, {MDDisplayMode::edit, true, true, true, false},
        {MDDisplayMode::split, true, true, true, true},   {MDDisplayMode::preview, true, false, false, true},
    };
    controller->show();
    for (const Case &each : cases) {
        SCOPED_TRACE(int(each.mode) * 2 + each.toc);
        settings.setShowTOC(each.toc);
        view().setMode(each.mode);
        EXPECT_EQ(view().toolbarRow().isVisible(), each.toolbar);
        EXPECT_EQ(view().sourceView().isVisible(), each.source);
        EXPECT_EQ(view().previewView() != nullptr, each.preview);
        EXPECT_EQ(view().sidebar() != nullptr, each.toc);
        EXPECT_EQ(bar().tocToggle().isActive(), each.toc);
    }
}

// Panes that a mode brings in fade in on its spring, the contents column on the toggle's 0.2 s
// ease; at rest nothing covers them and nothing ticks for them.
TEST_F(MarkdownEditorWindowWidgetTest, PanesThatComeInFadeIn)
{
    controller->show();
    const auto cover = [this](QWidget &pane) { return MDPaneFade::of(pane, scheduler).cover(); };
    view().setMode(MDDisplayMode::preview);
    view().setMode(MDDisplayMode::split);
    EXPECT_EQ(cover(view().sourceView()), 1.0);
    scheduler.advance(0.1);
    EXPECT_GT(cover(view().sourceView()), 0.0);
    EXPECT_LT(cover(view().sourceView()), 0.8);
    scheduler.advance(MDModeSwitch::spring.settleTime());
    EXPECT_EQ(cover(view().sourceView()), 0.0);
    view().setMode(MDDisplayMode::edit);
    EXPECT_EQ(cover(view().sourceView()), 0.0) << "a source that stays does not fade";
    view().setMode(MDDisplayMode::split);
    ASSERT_NE(view().previewView(), nullptr);
    EXPECT_EQ(cover(*view().previewView()), 1.0) << "the preview comes back";
    scheduler.advance(MDModeSwitch::spring.settleTime());

    settings.setShowTOC(true);
    ASSERT_NE(view().sidebar(), nullptr);
    EXPECT_EQ(cover(*view().sidebar()), 1.0);
    scheduler.advance(MarkdownEditorView::tocDuration / 2);
    EXPECT_NEAR(cover(*view().sidebar()), 0.5, 0.1);
    scheduler.advance(MarkdownEditorView::tocDuration);
    EXPECT_EQ(cover(*view().sidebar()), 0.0);
    EXPECT_EQ(cover(*view().previewView()), 0.0);
    settings.setShowTOC(false);
    EXPECT_EQ(view().sidebar(), nullptr);
}

TEST_F(MarkdownEditorWindowWidgetTest, TheStatusCountsWithoutGroupingAndReadsOnlyWhenThereAreWords)
{
    const std::pair<MDDocStats, QString> cases[] = {
        {{0, 0, 0, 0}, QStringLiteral("0 characters    0 words    0 lines")},
        {{12345, 2000, 1001, 10}, QStringLiteral("12345 characters    2000 words    1001 lines    ≈10 min read")},
        {{3, 1, 1, 1}, QStringLiteral("3 characters    1 word    1 line    ≈1 min read")},
        {{1, 1, 2, 1}, QStringLiteral("1 character    1 word    2 lines    ≈1 min read")},
    };
    for (const auto &[stats, expected] : cases)
        EXPECT_EQ(MarkdownEditorView::statusText(stats), expected);
    controller->show();
    EXPECT_EQ(view().statusLabel().text(), QStringLiteral("0 characters    0 words    0 lines"));
}

TEST_F(MarkdownEditorWindowWidgetTest, SaveIsDisabledOnlyForACleanTitledDocumentAndCtrlSFollowsIt)
{
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    EXPECT_TRUE(bar().saveButton().isEnabled()) << "an untitled document can always be saved";
    openDocument(document(), "one");
    EXPECT_FALSE(bar().saveButton().isEnabled());
    QTest::keyClick(&text(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.saveAsks.empty());
    type(QStringLiteral("x"));
    EXPECT_TRUE(bar().saveButton().isEnabled());
    QTest::keyClick(controller->window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(contents(document()), "xone");
    EXPECT_FALSE(bar().saveButton().isEnabled());
}

TEST_F(MarkdownEditorWindowWidgetTest, CtrlDigitsChooseModesAndOnlyTheChosenSegmentShowsItsTitle)
{
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    const std::pair<Qt::Key, MDDisplayMode> keys[] = {{Qt::Key_3, MDDisplayMode::preview}, {Qt::Key_3, MDDisplayMode::preview},
                                                       {Qt::Key_1, MDDisplayMode::edit},    {Qt::Key_2, MDDisplayMode::split}};
    for (const auto &[key, mode] : keys) {
        QTest::keyClick(controller->window(), key, Qt::ControlModifier);
        EXPECT_EQ(view().mode(), mode);
        for (const MDDisplayMode each : allDisplayModes) {
            const auto &segment = static_cast<const QToolButton &>(bar().modeSwitch().segment(each));
            EXPECT_EQ(segment.toolButtonStyle() == Qt::ToolButtonTextBesideIcon, each == mode);
        }
    }
}

TEST_F(MarkdownEditorWindowWidgetTest, TheExportMenuHoldsHtmlPdfAndPng)
{
    std::vector<MarkdownExportFormat> asked;
    controller->show();
    const QList<QAction *> items = bar().exportButton().menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), L10n::string(QStringLiteral("md.export.html")));
    EXPECT_EQ(items[1]->text(), L10n::string(QStringLiteral("md.export.pdf")));
    EXPECT_EQ(items[2]->text(), L10n::string(QStringLiteral("md.export.png")));
    for (QAction *item : items)
        item->trigger();
    ASSERT_EQ(dialogs.exportAsks.size(), 3u);
    EXPECT_EQ(dialogs.exportAsks[0].format, MarkdownExportFormat::html);
    EXPECT_EQ(dialogs.exportAsks[1].format, MarkdownExportFormat::pdf);
    EXPECT_EQ(dialogs.exportAsks[2].format, MarkdownExportFormat::png);
}

TEST_F(MarkdownEditorWindowWidgetTest, AStoredContentsChoiceLightsTheToggleFromTheStart)
{
    settings.setShowTOC(true);
    controller->show();
    EXPECT_TRUE(bar().tocToggle().isActive());
    EXPECT_NE(view().sidebar(), nullptr);
    bar().tocToggle().click();
    EXPECT_FALSE(settings.showTOC());
    EXPECT_EQ(view().sidebar(), nullptr);
}

TEST_F(MarkdownEditorWindowWidgetTest, ALanguageChangeKeepsTheModeTheSourceAndItsUndo)
{
    controller->show();
    view().setMode(MDDisplayMode::split);
    type(QStringLiteral("abc"));
    view().setMode(MDDisplayMode::preview);
    MarkdownTextView *source = &text();
    {
        ChosenLanguage chinese(QStringLiteral("zh-Hans"));
        emit LocalizationManager::shared().languageChanged(AppLanguage::zhHans);
        EXPECT_EQ(view().mode(), MDDisplayMode::preview);
        EXPECT_EQ(&text(), source);
        EXPECT_EQ(bar().titleLabel().text().isEmpty(), false);
        EXPECT_EQ(bar().fullTitle(), L10n::string(QStringLiteral("md.untitled")));
        EXPECT_NE(bar().fullTitle(), QStringLiteral("Untitled"));
        EXPECT_EQ(static_cast<const QToolButton &>(bar().modeSwitch().segment(MDDisplayMode::preview)).text(),
                  L10n::string(QStringLiteral("md.mode.preview")));
    }
    EXPECT_TRUE(text().document()->isUndoAvailable());
    text().undo();
    EXPECT_NE(editorModel().text(), QStringLiteral("abc"));
}

TEST_F(MarkdownEditorWindowWidgetTest, TheAccentOnlyReachesThePreviewAsStored)
{
    settings.setAccentHex(QStringLiteral("not a colour"));
    EXPECT_EQ(MarkdownEditorView::appearance(settings).accent, QStringLiteral("not a colour"));
}

TEST_F(MarkdownEditorWindowWidgetTest, PreviewScrollsRaiseTheGenerationAndSourceScrollsLeaveIt)
{
    controller->show();
    const qint64 before = controller->p2s().generation();
    controller->p2s().emitLine(3);
    controller->p2s().emitLine(3);
    EXPECT_EQ(controller->p2s().generation(), before + 2);
    controller->s2p().setLine(7);
    EXPECT_EQ(controller->s2p().generation(), 0);
}

// An untitled document's window title takes a new language, as the panels do.
TEST_F(MarkdownEditorWindowWidgetTest, AnUntitledTitleFollowsALanguageChange)
{
    LocalizationManager::shared().set(AppLanguage::en);
    controller->show();
    scheduler.runPending();
    EXPECT_EQ(controller->window()->windowTitle(), L10n::string(QStringLiteral("md.untitled")));
    LocalizationManager::shared().set(AppLanguage::ja);
    EXPECT_EQ(controller->window()->windowTitle(), L10n::string(QStringLiteral("md.untitled")));
    EXPECT_NE(L10n::string(QStringLiteral("md.untitled")), QStringLiteral("Untitled")) << "the language did not change";
    LocalizationManager::shared().set(AppLanguage::system);
}

} // namespace
} // namespace tavrix::test
