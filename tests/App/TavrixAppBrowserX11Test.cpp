#include "DAVev/Core/JsonReader.h"
#include "DAVev/DevTools/DevToolsPanelView.h"
#include "DAVev/Favorites/BookmarkCaptureModel.h"
#include "DAVev/Favorites/BookmarkCaptureView.h"
#include "DAVev/Favorites/FavoriteRow.h"
#include "DAVev/Favorites/FavoritesDocument.h"
#include "DAVev/Favorites/FavoritesList.h"
#include "DAVev/Favorites/FavoritesPanelModel.h"
#include "DAVev/Favorites/FavoritesPanelView.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/FirefoxPlaces.h"
#include "DAVev/Favorites/PopoverMenuRow.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelPopover.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Favorites/FirefoxPlacesFixture.h"
#include "tests/Support/BrowserShapes.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FakeAtspiBus.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/MenuShapes.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUuid>

#include <csignal>

// The application with a stand-in browser as the default for web addresses in the test's XDG
// folders: it records what it is asked to open. The production origin is never contacted: no
// callback given here passes the state check, so no code is ever exchanged.
// The test's browser is the desktop's default for web addresses and notes each one it is given.
class TavrixAppBrowserX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        const QString home = TestHome::path();
        const QString browser = QFileInfo(test::xtestKeysProgram()).dir().filePath(QStringLiteral("tavrix-test-browser"));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.local/share/applications")));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config")));
        writeFile(home + QStringLiteral("/.local/share/applications/tavrix-test-browser.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + QFile::encodeName(browser) + ' '
                      + QFile::encodeName(visitedFile()) + " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        writeFile(home + QStringLiteral("/.config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/http=tavrix-test-browser.desktop\n"
                  "x-scheme-handler/https=tavrix-test-browser.desktop\n");
        TavrixAppX11::SetUp();
    }

    static void writeFile(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(text);
    }

    static QString visitedFile() { return TestHome::path() + QStringLiteral("/browser-visits.txt"); }
    static QStringList visited()
    {
        QFile file(visitedFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
};

class TavrixAppSignInX11 : public TavrixAppBrowserX11 {
protected:
    // The GitHub button reached from the e-mail field by the keyboard (password, register, Apple,
    // Google, GitHub: the disabled login button takes no focus), then Space; the browser's new
    // address once it has been asked to open one.
    void signInWithGitHub(const QPoint &email, QUrl &address)
    {
        const int before = int(visited().size());
        m_display.clickAt(email);
        QStringList keys;
        for (int i = 0; i < 5; ++i)
            keys << "down:Tab" << "up:Tab";
        keys << "down:space" << "up:space";
        ASSERT_TRUE(XDisplay::postKeys(keys));
        ASSERT_TRUE(waitUntil([&] { return visited().size() > before; })) << "the browser was not asked to open anything";
        address = QUrl(visited().back(), QUrl::StrictMode);
    }

    // The state of the sign-in the browser was sent to, after checking the address's shape: the
    // provider's path with one item, the return path to the service's own page and its five items.
    static QString stateOf(const QUrl &address)
    {
        EXPECT_EQ(address.path(), "/api/v3/auth/oauth/github/authorize");
        const QList<QPair<QString, QString>> items = QUrlQuery(address).queryItems(QUrl::FullyDecoded);
        EXPECT_EQ(items.size(), 1);
        if (items.size() != 1 || items.front().first != QStringLiteral("returnPath"))
            return {};
        const QUrl page(items.front().second);
        EXPECT_EQ(page.path(), "/auth/native");
        const QUrlQuery pageQuery(page);
        EXPECT_EQ(pageQuery.queryItems().size(), 5);
        EXPECT_EQ(pageQuery.queryItems().value(0).first, "client_id");
        return pageQuery.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    }

    // What the browser's redirect does: the desktop opens the address with its handler, here
    // found by xdg-open in the test's XDG folders with no desktop environment named.
    void openCallback(const QByteArray &query)
    {
        QProcess opener;
        QProcessEnvironment environment = sessionEnvironment();
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        environment.remove(QStringLiteral("DESKTOP_SESSION"));
        environment.insert(QStringLiteral("BROWSER"), QStringLiteral("false")); // no fallback to a real browser
        opener.setProcessEnvironment(environment);
        opener.setProcessChannelMode(QProcess::ForwardedChannels);
        opener.start(QStringLiteral("xdg-open"), {QStringLiteral("me.melnor.tavrix:/oauth2redirect/corvath?") + QString::fromLatin1(query)});
        ASSERT_TRUE(opener.waitForFinished(patienceMs));
        EXPECT_EQ(opener.exitCode(), 0) << "xdg-open found no handler for the callback";
    }

    // Pixels of the error line's red in the window (the Google mark's red is another).
    int errorPixels(unsigned long window) const
    {
        const QImage image = m_display.image(window);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                count += qRed(pixel) > 245 && std::abs(qGreen(pixel) - 107) < 12 && std::abs(qBlue(pixel) - 107) < 12;
            }
        return count;
    }

    // Whether `area` of the screen looks the same twice, a third of a second apart.
    bool restsAt(const QRect &area) const
    {
        const QImage first = PaintedWindow::rootPixels(m_display.get(), area);
        QTest::qWait(330);
        return first == PaintedWindow::rootPixels(m_display.get(), area);
    }
};

TEST_F(TavrixAppSignInX11, ABrowserSignInFromTheSettingsEndsOnlyByItsOwnCallback)
{
    QPoint origin;
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTheStatusMenu(origin));
    const unsigned long settings = *shownWindow(settingsSize);
    const QRect window(origin, settingsSize);
    QPoint email;
    {
        SettingsSpots spots;
        email = origin + spots.accountControl(QStringLiteral("account.email")).center();
    }
    // The private bus has no Secret Service: the page opens on the keyring's message.
    ASSERT_TRUE(waitUntil([&] { return errorPixels(settings) > 10; })) << "the keyring's failure is not shown";

    QUrl address;
    ASSERT_NO_FATAL_FAILURE(signInWithGitHub(email, address));
    const QString state = stateOf(address);
    ASSERT_FALSE(state.isEmpty()) << address.toString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return errorPixels(settings) == 0; })) << "starting a sign-in clears the message";
    EXPECT_FALSE(restsAt(window)) << "the GitHub mark gives way to a turning spinner";
    const QString entry = TestHome::path() + QStringLiteral("/.local/share/applications/me.melnor.tavrix-signin.desktop");
    EXPECT_EQ(tavrix::test::modeOf(entry), 0600u);
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QByteArray entryText = entryFile.readAll();
    EXPECT_TRUE(entryText.contains(("\nExec=" + test::tavrixExecutable() + " %u\n").toUtf8())) << entryText.constData();
    EXPECT_TRUE(entryText.contains("\nMimeType=x-scheme-handler/me.melnor.tavrix;\n")) << entryText.constData();
    QFile mimeapps(TestHome::path() + QStringLiteral("/.config/mimeapps.list"));
    ASSERT_TRUE(mimeapps.open(QIODevice::ReadOnly));
    const QByteArray defaults = mimeapps.readAll();
    EXPECT_TRUE(defaults.contains("x-scheme-handler/me.melnor.tavrix=me.melnor.tavrix-signin.desktop")) << defaults.constData();
    EXPECT_TRUE(defaults.contains("x-scheme-handler/https=tavrix-test-browser.desktop")) << "another default was lost";

    // The user turns the sign-in down in the browser, which sits in front of the settings.
    {
        FocusedTestWindow browserWindow;
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() != settings; }));
        ASSERT_NO_FATAL_FAILURE(openCallback("error=access_denied&state=" + QUrl::toPercentEncoding(state)));
        EXPECT_TRUE(waitUntil([&] { return m_display.activeWindow() == settings; })) << "the settings window did not come forward";
    }
    EXPECT_TRUE(waitUntil([&] { return restsAt(window); })) << "the spinner still turns";
    EXPECT_EQ(errorPixels(settings), 0) << "a cancelled sign-in shows no error";

    // A callback whose state belongs to no sign-in of ours fails the one that waits.
    ASSERT_NO_FATAL_FAILURE(signInWithGitHub(email, address));
    const QString secondState = stateOf(address);
    ASSERT_FALSE(secondState.isEmpty());
    EXPECT_NE(secondState, state);
    QString foreign = secondState;
    foreign[0] = foreign[0] == 'A' ? 'B' : 'A';
    const QByteArray foreignCallback = "error=access_denied&state=" + QUrl::toPercentEncoding(foreign);
    ASSERT_NO_FATAL_FAILURE(openCallback(foreignCallback));
    EXPECT_TRUE(waitUntil([&] { return errorPixels(settings) > 10; })) << "the sign-in failure is not shown";
    ASSERT_TRUE(waitUntil([&] { return restsAt(window); }));
    const QImage failed = m_display.image(settings);

    // The same callback again finds nothing waiting and changes nothing.
    const int dropped = logCount("callback arrived while no browser sign-in waited");
    ASSERT_NO_FATAL_FAILURE(openCallback(foreignCallback));
    EXPECT_TRUE(waitUntil([&] { return logCount("callback arrived while no browser sign-in waited") == dropped + 1; }));
    EXPECT_EQ(m_display.image(settings), failed);

    QFile log(TestHome::dataFolder() + QStringLiteral("/logs/tavrix.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    for (const QString &secret : {state, secondState, foreign})
        EXPECT_FALSE(logged.contains(secret.toUtf8())) << "the log holds a sign-in state";
    EXPECT_FALSE(logged.contains("oauth2redirect")) << "the log holds a callback";
    EXPECT_EQ(visited().size(), 2) << "nothing else was opened in the browser";
}

// Where the capture and favourites panels put their controls, measured on the same views made
// here. Without a compositor a panel's window is its card: window and view coordinates agree.
struct FavoritesSpots {

    FavoritesSpots()
    {
        store.add(QStringLiteral("https://one.example"), QStringLiteral("One"), {});
        layOut(capture);
        layOut(favorites);
    }
    // Hidden widgets lay out only what is asked, top down.
    static void layOut(QWidget &widget)
    {
        widget.ensurePolished();
        if (widget.layout())
            widget.layout()->activate();
        for (QWidget *child : widget.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            layOut(*child);
    }
    static QPoint centreOf(const QWidget &control, const QWidget &view)
    {
        return control.mapTo(&view, control.rect().center());
    }
    QPoint importButton() const { return centreOf(capture.importButton(), capture); }
    QPoint favoritesButton() const { return centreOf(capture.favoritesButton(), capture); }
    // The first row of the list, over its title.
    QPoint firstRow() const
    {
        const QPoint list = favorites.list().mapTo(&favorites, QPoint(0, 0));
        return list + QPoint(10 + 80, 8 + FavoriteRow::rowHeight / 2);
    }
    // The first entry of a popover menu, from the popover's top left.
    static QPoint firstMenuEntry(int menuWidth)
    {
        const favorites::PopoverMenuRow row(QStringLiteral("F"), {}, [] {}, false, favorites::PopoverMenuRow::Chip{"F", Qt::red});
        return {menuWidth / 2, PanelPopover::contentMargins(6).top() + row.sizeHint().height() / 2};
    }

    test::ManualScheduler scheduler;
    test::FakePasteboard pasteboard;
    FavoritesStore store{FavoritesStore::Storage::inMemory};
    BookmarkCaptureModel model;
    FavoritesPanelModel search;
    BookmarkCaptureView capture{model, store, scheduler, {[] {}, [] {}, [] {}, [](BookmarkBrowser) {}, [](FavoritesSync::Mode) {}}};
    FavoritesPanelView favorites{store, search, {store, scheduler, pasteboard, {}, [](const QString &) {}}, [] {}};
};

// Firefox in front, its page on a fake accessibility bus on the session bus, three bookmarks in
// its profile, and the test's browser as the default one.
class TavrixAppFavoritesX11 : public TavrixAppBrowserX11 {
protected:
    // No compositor: the windows have no shadow margin.
    static inline const QSize captureSize = ScaledPanelChrome::windowSize(BookmarkCaptureView::contentSize, 1.0, false);
    static inline const QSize favoritesSize = ScaledPanelChrome::windowSize(FavoritesPanelView::contentSize, 1.0, false);
    static inline const QString pageAddress = QStringLiteral("https://example.org/Page?q=1");

    void SetUp() override
    {
        const QString profile = QDir::homePath() + QStringLiteral("/.mozilla/firefox");
        ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/p")));
        writeFile(profile + QStringLiteral("/profiles.ini"), "[Profile0]\nName=default\nIsRelative=1\nPath=p\nDefault=1\n");
        {
            test::FirefoxPlacesFixture places(profile + QStringLiteral("/p/places.sqlite"));
            places.bookmark(test::FirefoxPlacesFixture::menu, 0, "Debian", QStringLiteral("https://www.debian.org/"));
            places.bookmark(test::FirefoxPlacesFixture::menu, 1, "Qt", QStringLiteral("https://www.qt.io/"));
            places.bookmark(test::FirefoxPlacesFixture::toolbar, 0, "Kernel", QStringLiteral("https://kernel.org/"));
            places.checkpoint();
        }
        using Browser = test::BrowserShapes::Browser;
        const qint64 ownPid = QCoreApplication::applicationPid();
        test::BrowserShapes::addWindow(m_tree, test::BrowserShapes::addApplication(m_tree, ownPid, Browser::firefox), Browser::firefox,
                                       test::BrowserShapes::frameName(Browser::firefox, QStringLiteral("Example Page")),
                                       {{pageAddress, QStringLiteral("Example Page")}});
        m_atspi.emplace(m_tree, m_bus.connect(), m_bus.connect(), std::vector<QDBusConnection>{m_bus.connect()}, m_bus.address());
        TavrixAppBrowserX11::SetUp();
    }

    static QJsonArray storedFavorites()
    {
        QFile file(AppPaths::favoritesStoreFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("favorites")).toArray();
    }

    // Alt+C, pressed again until the engine has taken it, and the capture panel's window, which
    // the application may work up to `patience` of processor time to bring.
    void openCapture(FocusedTestWindow &front, unsigned long &window, int patience = patienceMs)
    {
        ASSERT_TRUE(pressUntilTaken(front, "AB03")) << "the application never took Alt+C";
        ASSERT_TRUE(AppProcess::waitWhileWorking(m_first, [&] { return shownWindow(captureSize).has_value(); }, patience))
            << "Alt+C showed no capture panel";
        window = *shownWindow(captureSize);
    }
    // Alt+C over the page in front, which fills the form, and Return, which keeps it.
    void keepTheFrontPage(FocusedTestWindow &front, unsigned long &window)
    {
        ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
        ASSERT_TRUE(AppProcess::waitForLogLine("[lifecycle] bookmark.prefill ended: completed")) << "the page was never read";
        ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
        ASSERT_TRUE(waitUntil([&] { return storedFavorites().size() == 1; })) << "Return saved nothing";
    }
    // A click at `spot` of `window` once its card has come to rest.
    void clickIn(unsigned long window, QPoint spot)
    {
        QImage previous;
        ASSERT_TRUE(waitUntil([&] {
            QTest::qWait(150);
            const QImage current = m_display.image(window);
            const bool rested = !current.isNull() && !isOneColour(current) && current == previous;
            previous = current;
            return rested;
        })) << "the card never came to rest";
        m_display.clickAt(m_display.geometry(window).topLeft() + spot);
    }
    // The viewable window of the application `width` wide (a popover menu), when one is mapped.
    // The popover menu over the capture panel: at least its made width, wider for a long title.
    std::optional<QRect> shownMenu() const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.size(window) != captureSize && m_display.size(window).width() >= 180)
                return m_display.geometry(window);
        return std::nullopt;
    }

    test::FakeAccessibleTree m_tree;
    std::optional<test::FakeAtspiBus> m_atspi;
};

TEST_F(TavrixAppFavoritesX11, AltCKeepsTheFrontPageImportsFirefoxAndTheListOpensItInTheBrowser)
{
    FocusedTestWindow front({QStringLiteral("firefox"), test::BrowserShapes::frameName(test::BrowserShapes::Browser::firefox, "Example Page"),
                             QCoreApplication::applicationPid()});
    ASSERT_TRUE(waitForHotkeys());
    std::optional<FavoritesSpots> spots(std::in_place);
    unsigned long window = 0;

    ASSERT_NO_FATAL_FAILURE(keepTheFrontPage(front, window));
    const QJsonObject saved = storedFavorites().at(0).toObject();
    EXPECT_EQ(saved.value("url").toString(), pageAddress);
    EXPECT_EQ(saved.value("title").toString(), "Example Page");
    EXPECT_EQ(saved.value("group").toString(), "");
    const QString id = saved.value("id").toString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(QUuid(id).isNull());
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize); })) << "saving left the panel up";

    // Import from Firefox through the import menu.
    ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->importButton()));
    ASSERT_TRUE(waitUntil([&] { return shownMenu().has_value(); })) << "the import button opened no menu";
    m_display.clickAt(shownMenu()->topLeft() + FavoritesSpots::firstMenuEntry(shownMenu()->width()));
    ASSERT_TRUE(waitUntil([&] { return storedFavorites().size() == 4; })) << "Firefox's bookmarks were not imported";

    // The list button trades the capture panel for the favourites; a click opens the page.
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->favoritesButton()));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize) && shownWindow(favoritesSize); })) << "no favourites panel";
    const unsigned long list = *shownWindow(favoritesSize);
    QStringList typing;
    for (const QChar letter : QStringLiteral("example"))
        typing << QStringLiteral("down:") + letter << QStringLiteral("up:") + letter;
    ASSERT_TRUE(XDisplay::postKeys(typing));
    ASSERT_NO_FATAL_FAILURE(clickIn(list, spots->firstRow()));
    ASSERT_TRUE(waitUntil([&] { return visited().contains(pageAddress); })) << visited().join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(favoritesSize); })) << "opening left the favourites up";

    // Escape in the favourites leads back to the capture panel; Escape there gives the keyboard back.
    ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->favoritesButton()));
    ASSERT_TRUE(waitUntil([&] { return shownWindow(favoritesSize).has_value(); }));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(favoritesSize) && shownWindow(captureSize); })) << "Escape did not lead back";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize); })) << "Escape left the capture panel up";
    EXPECT_TRUE(front.keyboardIsBack());
    spots.reset();
}

// An import that would pass the favourites' read limit adds only what fits: the next start
// reads every favourite back, the user's own among them (a 116 MB file was set aside before).
TEST_F(TavrixAppFavoritesX11, AnImportPastTheReadLimitIsCutAndTheNextStartShowsEveryFavourite)
{
    FocusedTestWindow front({QStringLiteral("firefox"), test::BrowserShapes::frameName(test::BrowserShapes::Browser::firefox, "Example Page"),
                             QCoreApplication::applicationPid()});
    ASSERT_TRUE(waitForHotkeys());
    std::optional<FavoritesSpots> spots(std::in_place);
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(keepTheFrontPage(front, window));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize); })) << "saving left the panel up";

    // 12,000 bookmarks whose titles of control characters take six bytes a character when saved.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir::homePath() + "/.mozilla/firefox/p/places.sqlite").constData(), &db), SQLITE_OK);
    const int inserted = sqlite3_exec(
        db,
        "INSERT INTO moz_places (id, url, guid) WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 12000)"
        " SELECT 1000 + n, 'https://h' || n || '.example/', 'big' || n FROM r;"
        "INSERT INTO moz_bookmarks (type, fk, parent, position, title, guid) WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1"
        " FROM r LIMIT 12000) SELECT 1, 1000 + n, 5, n, replace(hex(zeroblob(1000)), '00', char(1)), 'bigmark' || n FROM r;",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(inserted, SQLITE_OK);

    ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->importButton()));
    ASSERT_TRUE(waitUntil([&] { return shownMenu().has_value(); })) << "the import button opened no menu";
    m_display.clickAt(shownMenu()->topLeft() + FavoritesSpots::firstMenuEntry(shownMenu()->width()));
    // Read as the store reads it: a document of some 60 MB.
    const auto favourites = [] {
        QFile file(AppPaths::favoritesStoreFile());
        try {
            return file.open(QIODevice::ReadOnly) ? FavoritesDocument::decode(file.readAll()).favorites : QList<Favorite>();
        } catch (const JsonReader::Error &) {
            return QList<Favorite>();
        }
    };
    ASSERT_TRUE(AppProcess::waitWhileWorking(m_first, [&] { return favourites().size() > 1000; }, 3 * patienceMs))
        << "Firefox's bookmarks were not imported";
    const qsizetype kept = favourites().size();
    EXPECT_LT(kept, 12'000 + 4) << "the import was not cut";
    EXPECT_LE(QFileInfo(AppPaths::favoritesStoreFile()).size(), FavoritesStore::maxFileBytes);
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize); })) << "Escape left the capture panel up";

    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    start(m_first);
    ASSERT_TRUE(waitUntil([&] { return logCount("[hotkey] event tap installed") == 2; })) << "the second start got no hotkeys";
    // The panel comes once the store of some 60 MB is read back, which the sanitised build takes its time over.
    ASSERT_NO_FATAL_FAILURE(openCapture(front, window, 3 * patienceMs));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->favoritesButton()));
    ASSERT_TRUE(waitUntil([&] { return shownWindow(favoritesSize).has_value(); })) << "no favourites panel";
    EXPECT_EQ(QDir(TestHome::dataFolder()).entryList({QStringLiteral("favorites.json.corrupt-*")}), QStringList());
    EXPECT_FALSE(AppProcess::log().contains("favorites.json")) << "the store had something to say about its file";
    const QList<Favorite> after = favourites();
    EXPECT_EQ(after.size(), kept);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.last().url, pageAddress) << "the user's own favourite is kept";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    spots.reset();
}

// SIGTERM while a Firefox import is still reading a database SQLite reads slowly (about a
// minute here): the read stops and the application ends within seconds (it once took minutes).
TEST_F(TavrixAppFavoritesX11, SigtermDuringASlowImportEndsTheApplicationPromptly)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir::homePath() + "/.mozilla/firefox/p/places.sqlite").constData(), &db), SQLITE_OK);
    const int made = sqlite3_exec(db, test::FirefoxPlacesFixture::slowJoin(40'000).constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(made, SQLITE_OK);
    FocusedTestWindow front({QStringLiteral("firefox"), test::BrowserShapes::frameName(test::BrowserShapes::Browser::firefox, "Example Page"),
                             QCoreApplication::applicationPid()});
    ASSERT_TRUE(waitForHotkeys());
    std::optional<FavoritesSpots> spots(std::in_place);
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->importButton()));
    ASSERT_TRUE(waitUntil([&] { return shownMenu().has_value(); })) << "the import button opened no menu";
    m_display.clickAt(shownMenu()->topLeft() + FavoritesSpots::firstMenuEntry(shownMenu()->width()));
    // The private copy of the database lives while the read runs.
    const auto reading = [] {
        return !QDir(FirefoxPlaces::cacheFolder()).entryList({QStringLiteral("bookmarks-*")}, QDir::Dirs).isEmpty();
    };
    ASSERT_TRUE(waitUntil(reading)) << "the import never started";

    QElapsedTimer ending;
    ending.start();
    EXPECT_EQ(AppProcess::terminate(m_first), 0);
    EXPECT_LT(ending.elapsed(), 8'000) << "the application took " << ending.elapsed() << " ms to end";
    EXPECT_TRUE(AppProcess::log().contains("firefox: the read of places.sqlite was stopped at quit"));
    EXPECT_FALSE(reading()) << "the private copy was left behind";
    EXPECT_EQ(storedFavorites().size(), 0);
    spots.reset();
}
