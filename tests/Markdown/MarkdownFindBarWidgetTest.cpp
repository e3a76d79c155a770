#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Markdown/MarkdownFindBar.h"
#include "tests/Markdown/MarkdownEditorFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace tavrix;

namespace {

class MarkdownFindBarTest : public ::testing::Test, public test::MarkdownEditorFixture {
protected:
    MarkdownFindBarTest()
    {
        bar = new MarkdownFindBar(scheduler);
        bar->setTextEdit(edit, buffer);
        column->addWidget(edit, 1);
        column->addWidget(bar);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    void find(const QString &query)
    {
        bar->open();
        QTest::keyClicks(&bar->findField(), query);
    }
    // Where the matches are, as pairs that print.
    static std::vector<std::pair<int, int>> spans(const QList<MarkdownFindBar::Match> &matches)
    {
        std::vector<std::pair<int, int>> spans;
        for (const MarkdownFindBar::Match &match : matches)
            spans.emplace_back(match.start, match.end);
        return spans;
    }
    std::vector<std::pair<int, int>> marks() const
    {
        std::vector<std::pair<int, int>> spans;
        for (const QTextEdit::ExtraSelection &mark : edit->extraSelections())
            spans.emplace_back(mark.cursor.selectionStart(), mark.cursor.selectionEnd());
        return spans;
    }
    bool isMarked(std::pair<int, int> span) const
    {
        const std::vector<std::pair<int, int>> all = marks();
        return std::ranges::find(all, span) != all.end();
    }
    // Lines of ten one-letter words: 20,000 of them hold 200,000 "a".
    static QString manyMatches(int lines) { return QStringLiteral("a a a a a a a a a a\n").repeated(lines); }
    // The visible lines, one visible height above and one below, each with ten matches.
    int markBound() const
    {
        const int visible = edit->viewport()->height() / edit->fontMetrics().lineSpacing() + 2;
        return 3 * visible * 10;
    }
    MarkdownFindBar *bar;
    bool active = false;
};

QList<MarkdownFindBar::Match> documentFind(const QTextDocument &document, const QString &query)
{
    QList<MarkdownFindBar::Match> matches;
    for (QTextCursor found = document.find(query, 0); !found.isNull() && found.hasSelection();
         found = document.find(query, found.selectionEnd()))
        matches.append({found.selectionStart(), found.selectionEnd()});
    return matches;
}

TEST_F(MarkdownFindBarTest, MarksEveryMatchAndSelectsTheFirstAfterTheCaret)
{
    put(QStringLiteral("cat dog «»Cat cAT"));
    find(QStringLiteral("cat"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->matches().size(), 3);
    EXPECT_EQ(edit->extraSelections().size(), 3);
    EXPECT_EQ(bar->countLabel().text(), QStringLiteral("3 found"));
    EXPECT_EQ(marked(), QStringLiteral("cat dog «Cat» cAT"));
    test::Snapshot::of(*bar, QStringLiteral("md-find-bar"));
}

TEST_F(MarkdownFindBarTest, FindsWhatTheDocumentsOwnFindFinds)
{
    const struct {
        QString text;
        QString query;
    } cases[] = {
        {QStringLiteral("Cat cAT cat CAT"), QStringLiteral("cat")},
        {QStringLiteral("Ärger ärger ÄRGER"), QStringLiteral("äRGER")},
        {QStringLiteral("ΣΊΣΥΦΟΣ σίσυφος τέλος"), QStringLiteral("σ")},
        {QStringLiteral("Straße STRASSE STRAẞE straße"), QStringLiteral("STRAßE")},
        {QStringLiteral("İstanbul istanbul ISTANBUL ıstanbul"), QStringLiteral("istanbul")},
        {QStringLiteral("Ǆ ǅ ǆ DŽ"), QStringLiteral("ǅ")},
        {QStringLiteral("ﬃ ffi FFI"), QStringLiteral("ffi")},
        {QStringLiteral("𐐀𐐨 𐐨𐐀 𐐀"), QStringLiteral("𐐨")},
        {QStringLiteral("a\u00a0b a b a\u00a0\u00a0b"), QStringLiteral("a b")},
        {QStringLiteral("a\u00a0b a b"), QStringLiteral("a\u00a0b")},
        {QStringLiteral("ab\nab\n\nab"), QStringLiteral("ab")},
        {QStringLiteral("end\n\nend\n"), QStringLiteral("d")},
        {QStringLiteral("aaa\naaaa\na"), QStringLiteral("aa")},
        {QStringLiteral("one\ntwo"), QStringLiteral("e\nt")},
        {QStringLiteral("tab\there tab\tHERE"), QStringLiteral("\there")},
        {QStringLiteral("no match here"), QStringLiteral("absent")},
    };
    // A long line first: the search of a long text goes another way than that of a short line.
    for (const QString &before : {QString(), QString(600, u'x') + u'\n'}) {
        for (const auto &[text, query] : cases) {
            SCOPED_TRACE(query.toStdString() + " in " + text.toStdString() + (before.isEmpty() ? "" : " after a long line"));
            put(before + text + QStringLiteral("«»"));
            bar->findField().setText(query);
            bar->open();
            EXPECT_EQ(spans(bar->matches()), spans(documentFind(*edit->document(), query)));
        }
    }
}

TEST_F(MarkdownFindBarTest, ALongTextIsCountedWholeAndMarkedAroundTheView)
{
    const QString text = manyMatches(20000);
    edit->setPlainText(text);
    find(QStringLiteral("a"));
    EXPECT_EQ(bar->matches().size(), 200000);
    EXPECT_EQ(bar->countLabel().text(), Lp(QStringLiteral("md.find.count"), 200000));
    const int bound = markBound();
    EXPECT_FALSE(marks().empty());
    EXPECT_LE(int(marks().size()), bound);
    EXPECT_EQ(marks().front(), std::pair(0, 1));

    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    ASSERT_FALSE(marks().empty());
    EXPECT_LE(int(marks().size()), bound);
    EXPECT_EQ(marks().back(), std::pair(int(text.size()) - 2, int(text.size()) - 1)) << "the last match is marked";
    EXPECT_GE(marks().front().first, text.size() - bound * 2) << "and none far above the view";
}

TEST_F(MarkdownFindBarTest, AViewMadeTallerHasItsNewLinesMarked)
{
    edit->setPlainText(manyMatches(20000));
    find(QStringLiteral("a"));
    window.resize(900, 500 + 4 * edit->viewport()->height());
    scheduler.runPending();
    const int bottom = edit->cursorForPosition(edit->viewport()->rect().bottomLeft()).block().position();
    EXPECT_TRUE(isMarked({bottom, bottom + 1})) << "the last visible line is not marked";
    EXPECT_LE(int(marks().size()), markBound());
}

TEST_F(MarkdownFindBarTest, StepsMatchToMatchAcrossALongTextAndWraps)
{
    ASSERT_TRUE(active);
    const QString text = manyMatches(20000);
    edit->setPlainText(text);
    const int lastLine = int(text.size()) - 20;
    buffer->select({lastLine, 0});
    find(QStringLiteral("a"));
    for (int word = 0; word < 10; ++word) {
        const std::pair selected(lastLine + 2 * word, lastLine + 2 * word + 1);
        EXPECT_EQ(buffer->selection(), TextBuffer::Range({selected.first, 1}));
        EXPECT_TRUE(isMarked(selected)) << "the selected match is marked";
        QTest::keyClick(&bar->findField(), Qt::Key_Return);
    }
    EXPECT_EQ(buffer->selection(), TextBuffer::Range({0, 1})) << "wraps from the last to the first";
    EXPECT_TRUE(isMarked({0, 1}));
    QTest::keyClick(&bar->findField(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(buffer->selection(), TextBuffer::Range({2, 1}));
    QTest::keyClick(&bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&bar->findField(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(buffer->selection(), TextBuffer::Range({text.size() - 2, 1})) << "and back";
    EXPECT_LE(int(marks().size()), markBound());
}

TEST_F(MarkdownFindBarTest, TypingInTheTextUpdatesTheCount)
{
    ASSERT_TRUE(active);
    put(QStringLiteral("a a«»"));
    find(QStringLiteral("a"));
    EXPECT_EQ(bar->countLabel().text(), QStringLiteral("2 found"));
    buffer->select({3, 0});
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral(" a"));
    EXPECT_EQ(buffer->text(), QStringLiteral("a a a"));
    EXPECT_EQ(bar->countLabel().text(), QStringLiteral("3 found"));
    EXPECT_EQ(marks().size(), 3u);
}

// A long paste goes in a slice a turn: the matches are counted in the whole result at once, and
// only those in the part already in are marked, each on its own text.
TEST_F(MarkdownFindBarTest, AFillInProgressMarksOnlyWhatIsIn)
{
    put(QStringLiteral("«»") + QStringLiteral("b b b b b b b b b b\n").repeated(4000));
    find(QStringLiteral("a"));
    EXPECT_EQ(bar->countLabel().text(), QStringLiteral("Not found"));
    ASSERT_TRUE(buffer->replaceSelection(manyMatches(20000)));
    ASSERT_TRUE(buffer->isFilling());
    EXPECT_EQ(bar->matches().size(), 200000) << "the count is of the whole text";
    const auto onTheirText = [this] {
        const QString shown = edit->toPlainText();
        return std::ranges::all_of(marks(), [&shown](const std::pair<int, int> &mark) {
            return mark.second <= shown.size() && shown.sliced(mark.first, mark.second - mark.first) == u"a";
        });
    };
    EXPECT_FALSE(marks().empty());
    EXPECT_TRUE(onTheirText());
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    EXPECT_TRUE(onTheirText()) << "nothing marked on the text after the paste";
    scheduler.runPending();
    ASSERT_FALSE(buffer->isFilling());
    EXPECT_EQ(bar->matches().size(), 200000);
    buffer->select({0, 0});
    edit->ensureCursorVisible();
    EXPECT_FALSE(marks().empty());
    EXPECT_TRUE(onTheirText());
}

TEST_F(MarkdownFindBarTest, ReplaceAllInALongTextIsOneUndoStepAndKeepsThePlace)
{
    const QString text = manyMatches(20000);
    edit->setPlainText(text);
    const int middle = int(text.size()) / 2;
    buffer->select({middle, 0});
    find(QStringLiteral("A"));
    const int scroll = edit->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    const TextBuffer::Range selected = buffer->selection();
    bar->replaceField().setText(QStringLiteral("bc"));
    bar->replaceAllButton().click();
    EXPECT_EQ(buffer->text(), QString(text).replace(u'a', QStringLiteral("bc")));
    while (buffer->isFilling())
        scheduler.runPending();
    EXPECT_EQ(buffer->text(), QString(text).replace(u'a', QStringLiteral("bc")));
    EXPECT_EQ(edit->toPlainText(), buffer->text());
    EXPECT_EQ(bar->countLabel().text(), QStringLiteral("Not found"));
    EXPECT_EQ(edit->verticalScrollBar()->value(), scroll) << "the view stays where it was";
    EXPECT_EQ(buffer->selection(), TextBuffer::Range({selected.location * 3 / 2 + 2, 0})) << "the caret after the replaced match";
    edit->undo();
    EXPECT_EQ(buffer->text(), text);
    EXPECT_TRUE(buffer->isFilling()) << "the replacement was taken back in one turn";
    scheduler.runPending();
    EXPECT_EQ(edit->toPlainText(), text);
    EXPECT_NE(bar->countLabel().text(), QStringLiteral("Not found")) << "the find bar did not see the text come back";
}

TEST_F(MarkdownFindBarTest, StepsBothWaysWithWrapAround)
{
    ASSERT_TRUE(active);
    put(QStringLiteral("«»a x a x a"));
    find(QStringLiteral("a"));
    EXPECT_EQ(marked(), QStringLiteral("«a» x a x a"));
    QTest::keyClick(&bar->findField(), Qt::Key_Return);
    EXPECT_EQ(marked(), QStringLiteral("a x «a» x a"));
    bar->next();
    EXPECT_EQ(marked(), QStringLiteral("a x a x «a»"));
    bar->next();
    EXPECT_EQ(marked(), QStringLiteral("«a» x a x a")) << "wraps from the last to the first";
    QTest::keyClick(&bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(marked(), QStringLiteral("a x a x «a»")) << "and back";
    QTest::keyClick(&bar->findField(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(marked(), QStringLiteral("a x «a» x a"));
}

TEST_F(MarkdownFindBarTest, ReplaceAllIsOneUndoStep)
{
    put(QStringLiteral("one two one two one«»"));
    find(QStringLiteral("ONE"));
    bar->replaceField().setText(QStringLiteral("1"));
    bar->replaceAllButton().click();
    EXPECT_EQ(buffer->text(), QStringLiteral("1 two 1 two 1"));
    EXPECT_TRUE(bar->matches().isEmpty());
    EXPECT_EQ(bar->countLabel().text(), QStringLiteral("Not found"));
    edit->undo();
    EXPECT_EQ(buffer->text(), QStringLiteral("one two one two one"));
}

TEST_F(MarkdownFindBarTest, ReplaceChangesTheSelectedMatchAndMovesOn)
{
    put(QStringLiteral("«»ab ab ab"));
    find(QStringLiteral("ab"));
    bar->replaceField().setText(QStringLiteral("X"));
    bar->replaceButton().click();
    EXPECT_EQ(marked(), QStringLiteral("X «ab» ab"));
    bar->replaceButton().click();
    EXPECT_EQ(marked(), QStringLiteral("X X «ab»"));
    edit->undo();
    EXPECT_EQ(buffer->text(), QStringLiteral("X ab ab"));
}

TEST_F(MarkdownFindBarTest, EscapeAndDoneHideItAndHandBackTheText)
{
    ASSERT_TRUE(active);
    put(QStringLiteral("word«»"));
    for (const bool byEscape : {true, false}) {
        find(QStringLiteral("w"));
        ASSERT_TRUE(bar->findField().hasFocus());
        if (byEscape)
            QTest::keyClick(&bar->findField(), Qt::Key_Escape);
        else
            bar->doneButton().click();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(edit->extraSelections().isEmpty());
        EXPECT_TRUE(edit->hasFocus());
    }
}

TEST_F(MarkdownFindBarTest, AReadOnlyTextOffersNoReplace)
{
    edit->setReadOnly(true);
    bar->open();
    EXPECT_FALSE(bar->replaceField().isVisible());
}

} // namespace

// A bar made before a language change shows the new language, its count included.
TEST_F(MarkdownFindBarTest, ItsTextsFollowALanguageChange)
{
    LocalizationManager::shared().set(AppLanguage::en);
    edit->setPlainText(QStringLiteral("one two"));
    find(QStringLiteral("zz"));
    LocalizationManager::shared().set(AppLanguage::de);
    EXPECT_EQ(bar->findField().placeholderText(), L10n::string(QStringLiteral("md.find.placeholder")));
    const QList<QPushButton *> buttons = bar->findChildren<QPushButton *>();
    EXPECT_TRUE(std::ranges::any_of(buttons, [](const QPushButton *button) { return button->text() == L10n::string(QStringLiteral("md.find.done")); }));
    const QList<QLabel *> labels = bar->findChildren<QLabel *>();
    EXPECT_TRUE(std::ranges::any_of(labels, [](const QLabel *label) { return label->text() == L10n::string(QStringLiteral("md.find.none")); }));
    EXPECT_NE(L10n::string(QStringLiteral("md.find.done")), QStringLiteral("Done")) << "the language did not change";
    LocalizationManager::shared().set(AppLanguage::system);
}
