#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/TextBound.h"
#include "DAVev/Favorites/BookmarkCaptureForm.h"
#include "DAVev/Favorites/BookmarkCapturePanelController.h"
#include "DAVev/Favorites/BookmarkCaptureView.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/FavoritesUI.h"
#include "DAVev/Favorites/PopoverMenu.h"
#include "DAVev/Favorites/PopoverMenuRow.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeBrowserPages.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/ShownMessageBox.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace tavrix;
using favorites::FavoritesUI;
using favorites::PopoverMenu;
using favorites::PopoverMenuRow;
using PageAnswer = platform::BrowserPageAnswer;
using tavrix::platform::Preferences;
using tavrix::test::Snapshot;

namespace {

std::optional<QString> livePhase(const QString &id)
{
    for (const DiagnosticInteractionSnapshot &interaction : DiagnosticsCenter::shared().snapshot(false).interactions)
        if (interaction.id == id)
            return interaction.phase;
    return std::nullopt;
}

QStringList prefillEnds(const test::LogCapture &log)
{
    return log.events().filter(QStringLiteral("bookmark.prefill ended"));
}

bool isOpen(const QWidget *menu)
{
    return menu && menu->isVisible();
}

QList<PopoverMenuRow *> rowsOf(QWidget *menu)
{
    return menu ? menu->findChildren<PopoverMenuRow *>() : QList<PopoverMenuRow *>{};
}

class BookmarkCapturePanelTest : public ::testing::Test {
public:
    void SetUp() override
    {
        screens.pointerAt = {200, 200};
    }
    void showSettled()
    {
        panel.show();
        scheduler.runPending();
        QCoreApplication::processEvents();
    }
    void answer(PageAnswer page, size_t index = 0)
    {
        ASSERT_GT(pages.reads.size(), index);
        pages.reads.at(index).done(std::move(page));
    }
    BookmarkCaptureView &view() { return *panel.view(); }
    BookmarkCaptureForm &form() { return view().form(); }
    // As the window system delivers it: to the window, for its focused field.
    void press(Qt::Key key) { QTest::keyClick(panel.window()->windowHandle(), key); }
    static PageAnswer page(const QString &url, const QString &title) { return {PageAnswer::Kind::page, url, title, {}, false}; }

    test::ManualScheduler scheduler;
    Preferences defaults{Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    test::FakeScreens screens{QRect(0, 0, 1440, 900)};
    test::FakeBrowserPages pages;
    BrowserURLReader reader{pages, scheduler};
    FavoritesStore store{FavoritesStore::Storage::inMemory};
    std::optional<platform::ActiveApplication> front = platform::ActiveApplication{77, {}, QStringLiteral("firefox")};
    int focusReturns = 0;
    std::vector<BookmarkAddResult> results;
    std::vector<FavoritesSync::Mode> syncs;
    std::vector<BookmarkBrowser> imports;
    int favoritesRequests = 0;
    BookmarkCapturePanelController panel{
        store,
        themeStore,
        {{scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }},
         reader,
         [this] { return front; }},
        {[this](BookmarkAddResult result) { results.push_back(result); }, [this] { ++favoritesRequests; },
         [this](BookmarkBrowser browser) { imports.push_back(browser); }, [this](FavoritesSync::Mode mode) { syncs.push_back(mode); }}};
};

} // namespace

TEST_F(BookmarkCapturePanelTest, TheFormOpensEmptyCentredAndTheFrontBrowserFillsItAQuarterSecondLater)
{
    test::LogCapture log;
    showSettled();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.window()->size(), QSize(524, 394));
    EXPECT_EQ(panel.window()->geometry().center(), QRect(0, 0, 1440, 900).center());
    EXPECT_TRUE(form().urlField().hasFocus()) << "the address takes the keys one turn after the show";
    EXPECT_EQ(livePhase("bookmark.prefill"), "waiting");

    scheduler.advance(0.24);
    EXPECT_TRUE(pages.reads.empty());
    scheduler.advance(0.01);
    ASSERT_EQ(pages.reads.size(), 1u);
    EXPECT_EQ(pages.reads.front().pid, 77);
    EXPECT_EQ(livePhase("bookmark.prefill"), "reading");

    answer(page("https://example.org/Page?q=1", "Example Page"));
    EXPECT_EQ(form().urlField().text(), "https://example.org/Page?q=1");
    EXPECT_EQ(form().titleField().text(), "Example Page");
    EXPECT_EQ(prefillEnds(log), QStringList{"lifecycle: bookmark.prefill ended: completed"});
    EXPECT_FALSE(livePhase("bookmark.prefill"));
    scheduler.advance(1); // the pop-in comes to rest
    QCoreApplication::processEvents();
    const QImage shot = Snapshot::onDark(*panel.window(), QStringLiteral("bookmark-capture-prefilled"));
    const QPoint content = panel.window()->mapFromGlobal(view().mapToGlobal(QPoint(0, 0)));
    const QColor badge = shot.pixelColor((content + QPoint(20 + 4, 20 + 19)) * shot.devicePixelRatio());
    EXPECT_GT(badge.red(), 200) << "the pink badge";
    EXPECT_LT(badge.green(), 140);

    // A new panel scale resizes the window about its centre.
    const QPoint centre = panel.window()->geometry().center();
    themeStore.setPanelScale(1.2);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.window()->size(), QSize(552 + 64, 396 + 64));
    EXPECT_LE((panel.window()->geometry().center() - centre).manhattanLength(), 1);
    themeStore.setPanelScale(1.0);

    // The form is emptied at the next show.
    panel.hide(false);
    scheduler.advance(1);
    front.reset();
    showSettled();
    EXPECT_EQ(form().urlField().text(), "");
    EXPECT_EQ(form().titleField().text(), "");
}

TEST_F(BookmarkCapturePanelTest, OnlyTheLatestShowWhileVisibleMayFillAndOnlyEmptyFields)
{
    struct Case {
        const char *name;
        std::function<void(BookmarkCapturePanelTest &)> between; // after the read starts, before the answer
        PageAnswer answer;
        const char *url;
        const char *title;
        QStringList ends;
    };
    const Case cases[] = {
        {"typed first", [](BookmarkCapturePanelTest &t) { QTest::keyClicks(&t.form().urlField(), "mine.example"); },
         page("https://theirs.example", "Theirs"), "mine.example", "Theirs", {"lifecycle: bookmark.prefill ended: completed"}},
        {"hidden first", [](BookmarkCapturePanelTest &t) { t.panel.hide(true); }, page("https://late.example", "Late"), "", "",
         {"lifecycle: bookmark.prefill ended: cancelled"}},
        {"no page", [](BookmarkCapturePanelTest &) {}, PageAnswer{PageAnswer::Kind::noPage, {}, {}, {}, false}, "", "",
         {"lifecycle: bookmark.prefill ended: unavailable"}},
    };
    for (const Case &c : cases) {
        test::LogCapture log;
        pages.reads.clear();
        showSettled();
        scheduler.advance(0.25);
        c.between(*this);
        answer(c.answer);
        EXPECT_EQ(form().urlField().text(), c.url) << c.name;
        EXPECT_EQ(form().titleField().text(), c.title) << c.name;
        EXPECT_EQ(prefillEnds(log), c.ends) << c.name;
        panel.hide(false);
        scheduler.advance(1);
    }
}

TEST_F(BookmarkCapturePanelTest, ASecondShowRestartsThePrefillAndOnlyItsAnswerFills)
{
    test::LogCapture log;
    showSettled();
    scheduler.advance(0.25);
    showSettled();
    scheduler.advance(0.25);
    ASSERT_EQ(pages.reads.size(), 2u);
    answer(page("https://first.example", "First"), 0);
    EXPECT_EQ(form().urlField().text(), "");
    answer(page("https://second.example", "Second"), 1);
    EXPECT_EQ(form().urlField().text(), "https://second.example");
    EXPECT_EQ(prefillEnds(log), (QStringList{"lifecycle: bookmark.prefill ended: restarted",
                                             "lifecycle: bookmark.prefill ended: completed"}));
}

TEST_F(BookmarkCapturePanelTest, AccessibilityOffExplainsTheEmptyFormUntilTheNextShowAndOtherAppsAreNotRead)
{
    showSettled();
    scheduler.advance(0.25);
    answer({PageAnswer::Kind::notOnBus, {}, {}, {}, true});
    EXPECT_EQ(form().urlField().placeholderText(), L("bookmark.url.needsAccessibility"));

    test::LogCapture log;
    front = platform::ActiveApplication{5, {}, QStringLiteral("gedit")};
    showSettled();
    scheduler.advance(1);
    EXPECT_EQ(form().urlField().placeholderText(), L("bookmark.url"));
    EXPECT_EQ(pages.reads.size(), 1u) << "an editor is not read";
    EXPECT_TRUE(prefillEnds(log).isEmpty());
    EXPECT_TRUE(log.errors().isEmpty()) << "no read, no log line";
    EXPECT_FALSE(panel.prefill().isActive());
}

TEST_F(BookmarkCapturePanelTest, SavingHidesAtOnceReportsAtOnceAndGivesFocusBackAfterTheFade)
{
    front.reset();
    store.createGroup("Work");
    struct Case {
        const char *name;
        bool creating;
        const char *typed;
        QString expectedGroup;
        QStringList groups;
    };
    const Case cases[] = {
        {"spaces fall back to the chosen group", true, "   ", "Work", {"Work"}},
        {"a new name is made first", true, " Trip ", "Trip", {"Work", "Trip"}},
        {"the chosen group", false, "", "Work", {"Work", "Trip"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        showSettled();
        const QString url = QStringLiteral("https://site%1.example").arg(n++);
        panel.model().setUrl(url);
        panel.model().setGroup("Work");
        panel.model().setCreatingGroup(c.creating);
        panel.model().setNewGroupName(c.typed);
        const int returnsBefore = focusReturns;
        results.clear();
        QTest::mouseClick(&form().saveButton(), Qt::LeftButton);
        EXPECT_EQ(results, std::vector{BookmarkAddResult::added}) << c.name;
        EXPECT_EQ(store.favorites().front().group, c.expectedGroup) << c.name;
        EXPECT_EQ(store.favorites().front().url, url) << c.name;
        EXPECT_EQ(store.groups(), c.groups) << c.name;
        EXPECT_TRUE(panel.window()->isVisible()) << "fading";
        scheduler.advance(0.23);
        EXPECT_EQ(focusReturns, returnsBefore);
        scheduler.advance(0.02);
        EXPECT_FALSE(panel.window()->isVisible());
        EXPECT_EQ(focusReturns, returnsBefore + 1) << c.name;
    }

    showSettled();
    panel.model().setUrl("  https://site0.example  ");
    QTest::mouseClick(&form().saveButton(), Qt::LeftButton);
    EXPECT_EQ(results.back(), BookmarkAddResult::duplicate);
    EXPECT_FALSE(panel.isVisible() && panel.interaction().isActive()) << "a duplicate still hides";
}

TEST_F(BookmarkCapturePanelTest, HideWithoutFocusActivatesNothingAndAShowInsideTheFadeKeepsTheWindow)
{
    front.reset();
    showSettled();
    panel.hide(false);
    scheduler.advance(1);
    EXPECT_EQ(focusReturns, 0);

    showSettled();
    panel.hide(true);
    scheduler.advance(0.1);
    showSettled();
    scheduler.advance(1);
    EXPECT_TRUE(panel.window()->isVisible());
    EXPECT_EQ(focusReturns, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(BookmarkCapturePanelTest, EscapeInAFieldClosesAndOneReturnSavesOnce)
{
    front.reset();
    showSettled();
    form().titleField().setFocus();
    QTest::keyClicks(&form().titleField(), "abc");
    press(Qt::Key_Escape);
    EXPECT_EQ(form().titleField().text(), "abc") << "Escape does not reach the field";
    EXPECT_FALSE(panel.interaction().isActive());
    scheduler.advance(1);
    EXPECT_EQ(focusReturns, 1);

    showSettled();
    form().urlField().setFocus();
    QTest::keyClicks(&form().urlField(), "example.com");
    press(Qt::Key_Return);
    EXPECT_EQ(results, std::vector{BookmarkAddResult::added});
    EXPECT_EQ(store.favorites().size(), 1);

    showSettled();
    form().urlField().setFocus();
    QTest::keyClicks(&form().urlField(), "   ");
    press(Qt::Key_Return);
    EXPECT_TRUE(panel.interaction().isActive()) << "nothing to save: the panel stays";
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(BookmarkCapturePanelTest, ReturnConfirmsTheNewGroupAndTheNextReturnSaves)
{
    front.reset();
    showSettled();
    QTest::keyClicks(&form().urlField(), "example.com/page");
    form().openGroupMenu();
    QTest::mouseClick(rowsOf(form().groupMenu()).back(), Qt::LeftButton);
    scheduler.runPending();
    ASSERT_TRUE(form().newGroupField().hasFocus());
    QTest::keyClicks(&form().newGroupField(), "Trip");
    press(Qt::Key_Return);
    EXPECT_EQ(panel.model().group(), "Trip");
    EXPECT_TRUE(results.empty()) << "the first Return confirms the group only";
    press(Qt::Key_Return);
    EXPECT_EQ(results, std::vector{BookmarkAddResult::added});
    ASSERT_EQ(store.favorites().size(), 1);
    EXPECT_EQ(store.favorites().front().group, "Trip");
}

TEST_F(BookmarkCapturePanelTest, EscapeWithAMenuOpenClosesThePanelAndTheMenu)
{
    front.reset();
    showSettled();
    view().openImportMenu();
    ASSERT_TRUE(isOpen(view().importMenu()));
    QTest::keyClick(view().importMenu()->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(panel.interaction().isActive()) << "the panel's Escape, though the menu had the keys";
    EXPECT_FALSE(isOpen(view().importMenu()));
    scheduler.advance(1);
    EXPECT_EQ(focusReturns, 1);
    EXPECT_TRUE(imports.empty());
}

TEST_F(BookmarkCapturePanelTest, SyncAndImportMenusCallOnceAndOneSidedSyncIsConfirmed)
{
    front.reset();
    showSettled();
    QTest::mouseClick(&view().syncButton(), Qt::LeftButton);
    ASSERT_TRUE(view().syncMenu());
    QList<PopoverMenuRow *> rows = rowsOf(view().syncMenu());
    ASSERT_EQ(rows.size(), 3);
    QTest::mouseClick(rows.at(0), Qt::LeftButton);
    EXPECT_EQ(syncs, std::vector{FavoritesSync::Mode::merge});
    EXPECT_FALSE(isOpen(view().syncMenu()));
    scheduler.runPending();
    EXPECT_FALSE(test::shownMessageBox()) << "merge asks nothing";

    struct Case {
        int row;
        const char *message;
        bool ok;
        std::vector<FavoritesSync::Mode> calls;
    };
    const Case cases[] = {
        {2, "bookmark.sync.confirm.remote", false, {}},
        {1, "bookmark.sync.confirm.local", true, {FavoritesSync::Mode::localWins}},
    };
    for (const Case &c : cases) {
        syncs.clear();
        view().openSyncMenu();
        QTest::mouseClick(rowsOf(view().syncMenu()).at(c.row), Qt::LeftButton);
        EXPECT_FALSE(test::shownMessageBox()) << "raised one turn later";
        scheduler.runPending();
        QMessageBox *box = test::shownMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->informativeText(), L(c.message));
        for (QAbstractButton *button : box->buttons())
            if ((box->buttonRole(button) == QMessageBox::AcceptRole) == c.ok)
                button->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(syncs, c.calls) << c.message;
    }

    for (const BookmarkBrowser browser : {BookmarkBrowser::firefox, BookmarkBrowser::chrome}) {
        imports.clear();
        QTest::mouseClick(&view().importButton(), Qt::LeftButton);
        ASSERT_TRUE(view().importMenu());
        rows = rowsOf(view().importMenu());
        ASSERT_EQ(rows.size(), 2);
        EXPECT_TRUE(rows.at(0)->showsChip());
        QCoreApplication::processEvents();
        for (const auto *row : rows)
            EXPECT_GE(row->width(), row->sizeHint().width()) << row->text().toStdString() << " is cut";
        QTest::mouseClick(rows.at(browser == BookmarkBrowser::firefox ? 0 : 1), Qt::LeftButton);
        EXPECT_EQ(imports, std::vector{browser});
        EXPECT_FALSE(isOpen(view().importMenu()));
    }

    QTest::mouseClick(&view().favoritesButton(), Qt::LeftButton);
    EXPECT_EQ(favoritesRequests, 1);
    EXPECT_TRUE(panel.interaction().isActive()) << "the capture panel does not hide itself";
}

TEST_F(BookmarkCapturePanelTest, TheFormDimsSaveNamesTheDefaultGroupAndConfirmsNewNamesTrimmed)
{
    front.reset();
    showSettled();
    panel.model().setUrl("   ");
    EXPECT_FALSE(form().saveButton().isEnabled());
    EXPECT_DOUBLE_EQ(form().saveOpacity(), 0.45);
    panel.model().setUrl(" x ");
    EXPECT_TRUE(form().saveButton().isEnabled());
    EXPECT_DOUBLE_EQ(form().saveOpacity(), 1.0);

    EXPECT_EQ(form().groupTitle(), L("bookmark.group.default"));
    const QImage shot = form().groupButton().grab().toImage();
    const QColor dot = shot.pixelColor(int(11 * shot.devicePixelRatio() + 4), shot.height() / 2);
    EXPECT_NEAR(dot.hsvHue(), 102, 2);
    EXPECT_EQ(FavoritesUI::hue(""), 102);

    const QString longName = QStringLiteral("A group with a really quite long name indeed");
    store.createGroup(longName);
    panel.model().setGroup(longName);
    QCoreApplication::processEvents();
    EXPECT_GE(form().groupButton().width(), form().groupButton().fontMetrics().horizontalAdvance(longName) + 22)
        << "never elided";

    store.createGroup("Trip");
    for (const char *typed : {" Trip ", "Trip"}) {
        panel.model().setCreatingGroup(true);
        panel.model().setNewGroupName(typed);
        form().confirmNewGroup();
        EXPECT_EQ(panel.model().group(), "Trip");
        EXPECT_FALSE(panel.model().creatingGroup());
    }
    EXPECT_EQ(store.groups().count("Trip"), 1);

    panel.model().setCreatingGroup(true);
    panel.model().setNewGroupName("  ");
    EXPECT_FALSE(form().confirmGroupButton().isEnabled());
    form().confirmNewGroup();
    EXPECT_TRUE(panel.model().creatingGroup()) << "a blank name keeps the entry open";

    // The group menu: default, the store's groups, then the new-group entry, which focuses its field a turn later.
    panel.model().setCreatingGroup(false);
    QCoreApplication::processEvents();
    form().openGroupMenu();
    const QList<PopoverMenuRow *> rows = rowsOf(form().groupMenu());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.front()->text(), L("bookmark.group.default"));
    QTest::mouseClick(rows.back(), Qt::LeftButton);
    EXPECT_TRUE(panel.model().creatingGroup());
    scheduler.runPending();
    EXPECT_TRUE(form().newGroupField().hasFocus());
}

TEST(FavoritesColours, GroupHuesAreStableAcrossCaseAndHashTheUtf8Bytes)
{
    const struct {
        const char *name;
        int hue;
    } cases[] = {{"", 102}, {"default", 102}, {"Default", 102}, {"Work", 80}, {"work", 80}, {"新闻", 316}};
    for (const auto &c : cases) {
        EXPECT_EQ(FavoritesUI::hue(QString::fromUtf8(c.name)), c.hue) << c.name;
        EXPECT_EQ(FavoritesUI::color(QString::fromUtf8(c.name)).hsvHue(), c.hue) << c.name;
    }
}

TEST(PopoverMenuRowLook, AChipHidesTheIconDestructiveIsRedAndTheWholeRowClicks)
{
    int clicks = 0;
    PopoverMenuRow plain("Open", "pencil", [&] { ++clicks; });
    PopoverMenuRow chip("Firefox", "pencil", [] {}, false, PopoverMenuRow::Chip{"F", QColor(30, 135, 230)});
    PopoverMenuRow danger("Remove", "trash", [] {}, true, PopoverMenuRow::Chip{"R", QColor(30, 135, 230)});
    for (PopoverMenuRow *row : {&plain, &chip, &danger}) {
        row->resize(200, row->sizeHint().height());
        row->setAttribute(Qt::WA_TranslucentBackground);
    }
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(190, plain.height() / 2));
    EXPECT_EQ(clicks, 1) << "right of the title";

    const QImage chipShot = chip.grab().toImage();
    const QColor chipCentre = chipShot.pixelColor(int((8 + 3) * chipShot.devicePixelRatio()), chipShot.height() / 2);
    EXPECT_GT(chipCentre.blue(), 180) << "the chip's colour, no symbol";

    EXPECT_GT(danger.ink().red(), 200);
    EXPECT_LT(danger.ink().green(), 100);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&danger, &enter);
    EXPECT_TRUE(danger.isHovering());
    const QImage hovered = danger.grab().toImage();
    const QColor tint = hovered.pixelColor(hovered.width() - 4, hovered.height() / 2);
    EXPECT_GT(tint.red(), tint.green()) << "a red hover";
    const QColor letter = hovered.pixelColor(int((8 + 9) * hovered.devicePixelRatio()), hovered.height() / 2);
    Snapshot::keep(hovered, QStringLiteral("favorites-menu-row-destructive"));
    EXPECT_GT(letter.blue(), 100) << "the chip keeps its own colour under a white letter";
}

// A paste of a page address far over the fields' bound keeps the bound's first characters, in
// the field and in what is saved, and a tip under the field says the rest was left out.
TEST_F(BookmarkCapturePanelTest, ALongPasteIntoAFieldIsCutToTheBoundAndSaysSo)
{
    const qsizetype limit = TextBound::plainTextField.lineLength;
    front.reset();
    showSettled();
    for (QLineEdit *field : {&form().urlField(), &form().titleField(), &form().newGroupField()})
        EXPECT_EQ(field->maxLength(), limit) << field->placeholderText().toStdString();

    const QString address = QStringLiteral("https://example.com/?q=") + QString(100'000, u'a');
    QGuiApplication::clipboard()->setText(address);
    form().urlField().setFocus();
    form().urlField().paste();
    EXPECT_EQ(form().urlField().text(), address.left(limit));
    EXPECT_EQ(panel.model().url(), address.left(limit));
    EXPECT_TRUE(QToolTip::isVisible()) << "the cut said nothing";
    EXPECT_EQ(QToolTip::text(), Lp("editor.cut", limit));
    QToolTip::hideText();
    QGuiApplication::clipboard()->clear();
}
