#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/FavoriteEditPopover.h"
#include "DAVev/Favorites/FavoriteRow.h"
#include "DAVev/Favorites/FavoritesList.h"
#include "DAVev/Favorites/FavoritesPanelController.h"
#include "DAVev/Favorites/FavoritesPanelView.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/HeaderIconButton.h"
#include "DAVev/Favorites/PopoverMenu.h"
#include "DAVev/Favorites/PopoverMenuRow.h"
#include "DAVev/Favorites/RowActionButton.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Routing/Launcher.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/ShownMessageBox.h"
#include "tests/Support/Snapshot.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QEnterEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using favorites::PopoverMenuRow;
using tavrix::platform::Preferences;
using tavrix::test::Snapshot;

namespace {

Favorite favorite(const QString &url, const QString &title = {}, const QString &group = {}, bool pinned = false, double createdAt = 0)
{
    return {QUuid::createUuid(), std::nullopt, url, title, group, pinned, createdAt};
}

class FavoritesPanelTest : public ::testing::Test {
public:
    // Shown, with the pop-in come to rest.
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    void settle()
    {
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    void fill(const QList<Favorite> &favorites, const QStringList &groups) { store.replace(favorites, groups); }
    FavoritesPanelView &view() { return *panel.view(); }
    QList<FavoriteRow *> rows() { return view().list().builtRows(); }
    QStringList shownTitles()
    {
        QStringList titles;
        for (const FavoritesList::Entry &entry : view().list().entries())
            titles << (entry.caption ? QStringLiteral("[") + *entry.caption + QStringLiteral("]") : entry.fav.title);
        return titles;
    }

    test::ManualScheduler scheduler;
    Preferences defaults{Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    test::FakeScreens screens{QRect(0, 0, 1440, 900)};
    test::FakeWorkspace workspace;
    test::FakePasteboard pasteboard;
    Launcher launcher{workspace};
    FavoritesStore store{FavoritesStore::Storage::inMemory};
    QStringList iconRequests;
    std::vector<std::pair<QString, std::function<void(std::optional<QImage>)>>> iconAnswers;
    QStringList toasts;
    int userCloses = 0;
    FavoritesPanelController panel{store, themeStore,
                                   FavoritesPanelController::Services{
                                       scheduler,
                                       screens,
                                       pasteboard,
                                       launcher,
                                       [this](const QString &host, std::function<void(std::optional<QImage>)> done) {
                                           iconRequests << host;
                                           iconAnswers.emplace_back(host, std::move(done));
                                       },
                                       [this](const QString &text, const QString &) { toasts << text; },
                                   }};
};

} // namespace

TEST_F(FavoritesPanelTest, EscapeInTheSearchClosesAsTheUserAndOpeningDoesNot)
{
    panel.onUserClose = [this] { ++userCloses; };
    fill({favorite("https://example.org/a", "Alpha")}, {});
    showSettled();
    EXPECT_EQ(panel.window()->size(), QSize(534, 664));
    ASSERT_TRUE(view().searchField().hasFocus());
    QTest::keyClicks(&view().searchField(), "al");
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(view().searchField().text(), "al") << "the field gets nothing";
    EXPECT_EQ(userCloses, 1);
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(userCloses, 1) << "nothing during the fade";
    settle();
    EXPECT_FALSE(panel.isVisible());

    view().selectGroup(QString());
    showSettled();
    EXPECT_EQ(view().searchField().text(), "") << "the search starts empty";
    EXPECT_EQ(view().selectedGroup(), QString()) << "the tab is kept";
    ASSERT_EQ(rows().size(), 1);
    QTest::mouseClick(rows().front(), Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(workspace.journal, QStringList{"open url https://example.org/a"});
    EXPECT_FALSE(panel.interaction().isActive());
    EXPECT_EQ(userCloses, 1);
}

TEST_F(FavoritesPanelTest, EscapeClosesTheVisiblePanelAlsoOverItsDialog)
{
    panel.onUserClose = [this] { ++userCloses; };
    fill({favorite("https://example.org/a", "Alpha")}, {});
    showSettled();
    view().confirmClearAll();
    QMessageBox *box = test::shownMessageBox();
    ASSERT_TRUE(box);
    QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(userCloses, 1);
    EXPECT_FALSE(panel.interaction().isActive());
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::shownMessageBox());
    EXPECT_EQ(store.favorites().size(), 1) << "closing with the panel clears nothing";
}

TEST_F(FavoritesPanelTest, OnlyWebAddressesOpenAndOthersSayWhy)
{
    const struct {
        const char *stored;
        QStringList journal;
        bool toast;
        const char *log;
    } cases[] = {
        {"file:///etc/hosts", {}, true, "launch: not a web address: file"},
        {"javascript:alert(1)", {}, true, "launch: not a web address: javascript"},
        {"vscode://x", {}, true, "launch: not a web address: vscode"},
        {"Example.com/a", {"open url https://example.com/a"}, false, nullptr},
        {"http://plain.example", {"open url http://plain.example"}, false, nullptr},
    };
    for (const auto &c : cases) {
        fill({favorite(c.stored, "Entry")}, {});
        test::LogCapture log;
        workspace.journal.clear();
        toasts.clear();
        showSettled();
        ASSERT_EQ(rows().size(), 1);
        rows().front()->openFavorite();
        EXPECT_EQ(workspace.journal, c.journal) << c.stored;
        EXPECT_EQ(toasts, c.toast ? QStringList{L("bookmark.open.notWeb")} : QStringList{}) << c.stored;
        EXPECT_EQ(log.errors(), c.log ? QStringList{c.log} : QStringList{}) << c.stored;
        EXPECT_FALSE(panel.interaction().isActive()) << "the panel hides either way";
        settle();
        rows().front()->copyAddress();
        EXPECT_EQ(pasteboard.text(), c.stored) << "still copied as stored";
    }
}

TEST_F(FavoritesPanelTest, AWebAddressNoBrowserOpensSaysSo)
{
    workspace.openSucceeds = false;
    fill({favorite("https://example.org/a", "Alpha")}, {});
    test::LogCapture log;
    showSettled();
    ASSERT_EQ(rows().size(), 1);
    rows().front()->openFavorite();
    EXPECT_EQ(workspace.journal, QStringList{"open url https://example.org/a"});
    EXPECT_EQ(toasts, QStringList{L("bookmark.open.failed")});
    EXPECT_EQ(log.errors(), QStringList{"launch: open URL failed: no application"});
    EXPECT_FALSE(panel.interaction().isActive()) << "the panel hides as after any open";
}

TEST_F(FavoritesPanelTest, TabsCountsAndSectionsFollowTheStore)
{
    showSettled();
    EXPECT_FALSE(view().clearButton().isVisible());
    EXPECT_TRUE(view().emptyState().isVisible());
    Snapshot::onDark(*panel.window(), QStringLiteral("favorites-empty"));

    fill({favorite("https://a.example", "A", "", false, 5), favorite("https://b.example", "B", "", false, 4)}, {"Unused"});
    QCoreApplication::processEvents();
    EXPECT_EQ(view().tabTitles(), (QStringList{L("bookmark.tab.all"), L("bookmark.group.default")}));
    EXPECT_EQ(view().subtitleText(), Lp("bookmark.panel.count", 2));
    EXPECT_EQ(shownTitles(), (QStringList{"A", "B"})) << "no pin: no caption";

    fill({favorite("https://o1.example", "Old", "Work", false, 1), favorite("https://p1.example", "Pin1", "", true, 2),
          favorite("https://n1.example", "New", "News", false, 9), favorite("https://p2.example", "Pin2", "Work", true, 3),
          favorite("https://t.example", "Tie", "Work", false, 1)},
         {"News", "Work", "Empty"});
    QCoreApplication::processEvents();
    EXPECT_EQ(view().tabTitles(), (QStringList{L("bookmark.tab.all"), L("bookmark.group.default"), "News", "Work"}));
    EXPECT_EQ(view().subtitleText(), L("bookmark.panel.countGroups", 5, 2));
    const QString pinned = "[" + L("bookmark.section.pinned") + "]";
    const QString recent = "[" + L("bookmark.section.recent") + "]";
    EXPECT_EQ(shownTitles(), (QStringList{pinned, "Pin2", "Pin1", recent, "New", "Old", "Tie"}));
    EXPECT_EQ(rows().front()->subtitle(), QStringLiteral("p2.example \u00B7 Work")) << "all tab: the group shows";
    Snapshot::onDark(*panel.window(), QStringLiteral("favorites-sections"));

    view().selectGroup(QStringLiteral("Work"));
    EXPECT_EQ(shownTitles(), (QStringList{pinned, "Pin2", recent, "Old", "Tie"}));
    EXPECT_EQ(rows().front()->subtitle(), "p2.example") << "a group tab: no group";
    view().searchField().setText({});
    QTest::keyClicks(&view().searchField(), "  OL ");
    EXPECT_EQ(shownTitles(), (QStringList{"Old"}));
    QTest::keyClicks(&view().searchField(), "zzz");
    EXPECT_TRUE(shownTitles().isEmpty());
    EXPECT_FALSE(view().emptyState().isVisible()) << "no match is not the empty state";
    EXPECT_EQ(view().subtitleText(), L("bookmark.panel.countGroups", 5, 2)) << "counts follow the whole store";
    panel.model().setSearch({});

    view().askRename(QStringLiteral("Work"));
    ASSERT_TRUE(view().renameDialog());
    EXPECT_EQ(view().renameField()->text(), "Work");
    view().renameField()->setText("  Jobs ");
    view().renameDialog()->accept();
    EXPECT_TRUE(store.groups().contains("Jobs"));
    EXPECT_EQ(view().effectiveSelection(), std::nullopt) << "the renamed tab falls back to all";
    EXPECT_EQ(view().selectedGroup(), QString("Work"));

    view().askDelete(QStringLiteral("News"));
    QMessageBox *box = test::shownMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), L("bookmark.group.delete.body", QStringLiteral("News")));
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.groups().contains("News"));
    EXPECT_EQ(store.favorites().size(), 4);

    view().confirmClearAll();
    box = test::shownMessageBox();
    ASSERT_TRUE(box);
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.favorites().isEmpty());
    EXPECT_TRUE(view().emptyState().isVisible());
}

TEST_F(FavoritesPanelTest, TenThousandFavouritesBuildOnlyTheRowsNearTheViewAndRepeatedIdsAllShow)
{
    QList<Favorite> many;
    for (int i = 0; i < 10000; ++i)
        many << favorite(QStringLiteral("https://site%1.example/").arg(i), QStringLiteral("Site %1").arg(i), {}, false, 10000 - i);
    many[1].id = many[0].id;
    fill(many, {});
    showSettled();
    const int inView = view().list().viewport()->height() / FavoriteRow::rowHeight + 1;
    EXPECT_LE(rows().size(), 2 * inView + 2);
    ASSERT_GE(rows().size(), 2);
    EXPECT_EQ(rows().at(0)->shownTitle(), "Site 0");
    EXPECT_EQ(rows().at(1)->shownTitle(), "Site 1") << "a repeated id hides no row";

    view().list().verticalScrollBar()->setValue(view().list().verticalScrollBar()->maximum());
    EXPECT_LE(rows().size(), 2 * inView + 2);
    EXPECT_EQ(rows().back()->shownTitle(), "Site 9999");

    QTest::keyClicks(&view().searchField(), "site 999");
    EXPECT_EQ(view().list().entries().size(), 11) << "each keystroke refilters";
}

TEST(FavoriteRowDerived, HostBrandAndInitialFollowTheStoredAddress)
{
    const struct {
        const char *url;
        const char *title;
        std::optional<QString> host;
        QString display;
        std::optional<QString> brand;
        QString initial;
    } cases[] = {
        {"https://www.github.com/x", "", QString("www.github.com"), "github.com", QString("github"), "G"},
        // A catalogue slug without artwork: the site's icon or initial, not a blank white tile.
        {"https://www.amazon.com/", "", QString("www.amazon.com"), "amazon.com", std::nullopt, "A"},
        {"justaword", "", std::nullopt, "justaword", std::nullopt, "J"},
        {"https://a.x.com", "Title", QString("a.x.com"), "a.x.com", std::nullopt, "T"},
        {"https://localhost:8080/", "   ", QString("localhost"), "localhost", std::nullopt, "\u2022"},
        {"https://example.org", "ßtraße", QString("example.org"), "example.org", std::nullopt, "SS"},
    };
    for (const auto &c : cases) {
        const Favorite fav = favorite(c.url, QString::fromUtf8(c.title));
        EXPECT_EQ(FavoriteRow::host(fav.url), c.host) << c.url;
        EXPECT_EQ(FavoriteRow::displayHost(fav.url), c.display) << c.url;
        EXPECT_EQ(FavoriteRow::brandSlug(fav.url), c.brand) << c.url;
        EXPECT_EQ(FavoriteRow::initial(fav), c.initial) << c.url;
    }
}

TEST_F(FavoritesPanelTest, RowsAskIconsOnlyForPlainHostsAndDropLateAnswers)
{
    fill({favorite("https://www.example.org/p", "Ex", {}, false, 4), favorite("justaword", "Word", {}, false, 3),
          favorite("https://github.com/x", "Hub", {}, false, 2), favorite("https://gone.example", "Gone", {}, false, 1)},
         {});
    showSettled();
    EXPECT_EQ(iconRequests, (QStringList{"www.example.org", "gone.example"})) << "www. kept, no word, no brand";
    const auto early = std::exchange(iconAnswers, {});
    store.remove(rows().back()->favorite().id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    for (const auto &[host, done] : early)
        done(icon);
    ASSERT_EQ(rows().size(), 3);
    EXPECT_FALSE(rows().front()->hasFavicon()) << "the answers of rows gone are dropped";
    ASSERT_EQ(iconAnswers.size(), 1u) << "the new rows ask again";
    iconAnswers.back().second(icon);
    EXPECT_TRUE(rows().front()->hasFavicon());
    scheduler.advance(0.2);
    const QImage shot = rows().front()->grab().toImage();
    const QColor tile = shot.pixelColor(int(24 * shot.devicePixelRatio()), shot.height() / 2);
    EXPECT_GT(tile.red(), 200) << "the site icon has taken the letter's place";
    EXPECT_LT(tile.green(), 60);
    Snapshot::onDark(*panel.window(), QStringLiteral("favorites-rows"));
}

TEST_F(FavoritesPanelTest, RowActionsCopyEditAndMenuGoThroughTheStore)
{
    store.createGroup("Work");
    fill({favorite("https://example.org/a?b=1", "Entry")}, {"Work"});
    showSettled();
    FavoriteRow *row = rows().front();
    row->copyAddress();
    EXPECT_EQ(pasteboard.text(), "https://example.org/a?b=1");

    row->startEditing();
    ASSERT_TRUE(row->editPopover());
    favorites::FavoriteEditPopover &edit = *row->editPopover();
    EXPECT_EQ(edit.urlField().text(), "https://example.org/a?b=1");
    edit.urlField().setText(" \n ");
    EXPECT_FALSE(edit.saveButton().isEnabled());
    EXPECT_DOUBLE_EQ(edit.saveOpacity(), 0.4);
    edit.urlField().setText("https://example.org/b");
    edit.titleField().setText("Edited");
    QTest::mouseClick(&edit.saveButton(), Qt::LeftButton);
    EXPECT_EQ(store.favorites().front().url, "https://example.org/b");
    EXPECT_EQ(store.favorites().front().title, "Edited");

    QCoreApplication::processEvents();
    row = rows().front();
    row->openRowMenu();
    ASSERT_TRUE(row->rowMenu());
    EXPECT_TRUE(row->showsActions()) << "the menu keeps its anchor";
    QList<PopoverMenuRow *> entries = row->rowMenu()->findChildren<PopoverMenuRow *>();
    const auto entry = [&](const QString &title) {
        for (PopoverMenuRow *candidate : entries)
            if (candidate->text() == title)
                return candidate;
        return static_cast<PopoverMenuRow *>(nullptr);
    };
    ASSERT_TRUE(entry("Work"));
    EXPECT_TRUE(entry(L("bookmark.action.remove"))->isDestructive());
    QTest::mouseClick(entry("Work"), Qt::LeftButton);
    EXPECT_EQ(store.favorites().front().group, "") << "posted to the next turn";
    scheduler.runPending();
    EXPECT_EQ(store.favorites().front().group, "Work");

    QCoreApplication::processEvents();
    store.togglePin(store.favorites().front().id);
    QCoreApplication::processEvents();
    row = rows().front();
    EXPECT_FALSE(row->showsActions()) << "a pinned row shows its pin until the pointer comes";
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->showsActions());
    store.togglePin(store.favorites().front().id);
    QCoreApplication::processEvents();
    std::unique_ptr<QMenu> menu(rows().front()->makeContextMenu());
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{L("bookmark.action.open"), L("bookmark.action.copy"), L("bookmark.action.edit"), L("bookmark.action.pin"),
                                  L("bookmark.action.move"), "", L("bookmark.action.remove")}));
    menu->actions().at(3)->trigger();
    EXPECT_TRUE(store.favorites().front().pinned);
}

// As the window system delivers them: through the card, to the row under the pointer.
TEST_F(FavoritesPanelTest, SecondaryAndPrimaryClicksThroughTheCardReachTheRow)
{
    fill({favorite("https://example.org/a", "Alpha")}, {});
    showSettled();
    settle();
    const QPoint at = panel.window()->mapFromGlobal(rows().front()->mapToGlobal(QPoint(60, 20)));
    QTest::mouseClick(panel.window()->windowHandle(), Qt::RightButton, {}, at);
    QMenu *shown = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
            shown = menu;
    ASSERT_TRUE(shown) << "the row's context menu";
    EXPECT_EQ(shown->actions().front()->text(), L("bookmark.action.open"));
    shown->close();

    store.createGroup("Work");
    store.move(store.favorites().front().id, "Work");
    QCoreApplication::processEvents();
    QWidget *workTab = view().tabs().back();
    QTest::mouseClick(panel.window()->windowHandle(), Qt::RightButton, {},
                      panel.window()->mapFromGlobal(workTab->mapToGlobal(workTab->rect().center())));
    shown = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
            shown = menu;
    ASSERT_TRUE(shown) << "the named group's tab menu";
    EXPECT_EQ(shown->actions().size(), 2);
    shown->close();

    QTest::mouseClick(panel.window()->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(workspace.journal, QStringList{"open url https://example.org/a"}) << "the release reaches the row";
}

// Escape with a menu of the list open closes that menu alone (a row's secondary-click menu, a
// group tab's), or, from the row's popover, the list with it; a list that closes with a menu
// open takes the menu with it: no Remove stays on screen to delete a favourite of a list that
// is gone.
TEST_F(FavoritesPanelTest, EscapeClosesAnOpenMenuAndAListThatClosesTakesItsMenuWithIt)
{
    panel.onUserClose = [this] { ++userCloses; };
    fill({favorite("https://example.org/a", "Alpha", "Work")}, {"Work"});
    const auto secondaryClick = [this](QWidget &on) {
        QTest::mouseClick(panel.window()->windowHandle(), Qt::RightButton, {}, panel.window()->mapFromGlobal(on.mapToGlobal(on.rect().center())));
    };
    const struct {
        const char *name;
        std::function<void()> open;
        bool escapeClosesTheList;
    } menus[] = {
        {"the row's button menu", [&] { rows().front()->openRowMenu(); }, true},
        {"the row's context menu", [&] { secondaryClick(*rows().front()); }, false},
        {"the group tab's menu", [&] { secondaryClick(*view().tabs().back()); }, false},
    };
    for (const auto &menu : menus) {
        SCOPED_TRACE(menu.name);
        showSettled();
        settle();
        menu.open();
        const QPointer<QWidget> open = QApplication::activePopupWidget();
        ASSERT_TRUE(open);
        ASSERT_TRUE(open->isVisible());
        const int closesBefore = userCloses;
        QTest::keyClick(open->windowHandle(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(!open || !open->isVisible()) << "Escape left the menu up";
        EXPECT_EQ(userCloses, closesBefore + int(menu.escapeClosesTheList));
        EXPECT_EQ(panel.isVisible(), !menu.escapeClosesTheList);
        if (menu.escapeClosesTheList)
            continue;

        menu.open();
        const QPointer<QWidget> reopened = QApplication::activePopupWidget();
        ASSERT_TRUE(reopened);
        panel.hide();
        settle();
        EXPECT_TRUE(!reopened || !reopened->isVisible()) << "the menu outlived its list";
        EXPECT_FALSE(panel.isVisible());
    }
    EXPECT_EQ(store.favorites().size(), 1);
}
