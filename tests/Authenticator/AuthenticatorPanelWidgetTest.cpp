#include "DAVev/Authenticator/AuthAccountList.h"
#include "DAVev/Authenticator/AuthRow.h"
#include "DAVev/Authenticator/Engine/OTPGenerator.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Lifecycle/EscapeActionRouter.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelMenu.h"
#include "tests/Authenticator/PanelTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace tavrix;
using test::AuthPanelFixture;
using test::panelOtp;
using test::Snapshot;
using Content = AuthenticatorPanelView::Content;
using Page = AuthenticatorPanelView::Page;

namespace {

QString totpAt(const OTPAccount &otp, double tick)
{
    return AuthRow::face(otp, tick).code;
}

void clickLine(AuthAccountList &list, int line)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.rowRect(line).center());
}

// A click as the user makes it: through the card's scene, where the panel draws the widget. The
// release reaches the view with no turn of the event loop after it; true when `target` was
// still there once its release returned.
bool clickThroughCard(QWidget &window, QWidget &target)
{
    auto *card = window.findChild<PanelCardView *>();
    EXPECT_TRUE(card);
    if (!card)
        return false;
    const QPointF inCard = target.mapTo(card->card()->widget(), QPointF(target.rect().center()));
    const QPoint inView = card->mapFromScene(card->card()->mapToScene(inCard));
    const QPoint at = card->viewport()->mapTo(&window, inView);
    // Through the window, as the display server's events come, the pointer over the target first.
    QTest::mouseMove(window.windowHandle(), at);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
    const QPointer<QWidget> clicked(&target);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inView), QPointF(card->viewport()->mapToGlobal(inView)), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(card->viewport(), &release);
    return !clicked.isNull();
}

std::optional<VaultAccount> storedAccount(AuthenticatorStore &store, const QUuid &id)
{
    for (const VaultAccount &account : store.snapshot().accounts)
        if (account.id() == id)
            return account;
    return std::nullopt;
}

} // namespace

TEST(AuthenticatorPanel, OneWindowOfTheChromeSizeThatAHideWithinTheFadeKeepsUp)
{
    AuthPanelFixture f;
    f.add({panelOtp("a", "GitHub")});
    AuthenticatorPanelController &panel = f.controller();
    panel.hide(true);
    EXPECT_EQ(panel.window(), nullptr) << "hiding a panel never shown makes no window";

    test::LogCapture log;
    f.show();
    QWidget *window = panel.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(448, 596));
    EXPECT_EQ(panel.interaction().id(), "panel.authenticator");
    panel.show();
    EXPECT_EQ(panel.window(), window);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(log.events().filter("lifecycle: panel.authenticator ended").value(0), "lifecycle: panel.authenticator ended: restarted")
        << "the second show restarts the first interaction";

    f.themeStore.setAdjustingScale(true);
    EXPECT_EQ(window->size(), QSize(525, 702)) << "(384 · 1.2) + 64 by (532 · 1.2) + 64";
    f.themeStore.setAdjustingScale(false);
    EXPECT_EQ(window->size(), QSize(448, 596));

    panel.hide(true);
    f.scheduler.advance(0.1);
    panel.show();
    f.scheduler.advance(1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(f.focusReturns, 0) << "a show within the fade gives no focus back";

    panel.hide(true);
    f.scheduler.advance(1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(f.focusReturns, 1);
    EXPECT_TRUE(panel.refreshCancelled());
    EXPECT_EQ(f.scheduler.pendingCount(), 0u) << "nothing of the panel or the store runs while hidden";
}

TEST(AuthenticatorPanel, EscapeGoesThroughTheRootUnlessAPromptADialogOrAnotherWindowIsInFront)
{
    AuthPanelFixture f;
    f.add({panelOtp("a", "GitHub")});
    AuthenticatorPanelView &view = f.show();
    AuthenticatorPanelController &panel = f.controller();

    f.store->unlock();
    EXPECT_TRUE(f.store->isAuthenticating());
    EXPECT_FALSE(panel.handleEscape()) << "the unlock prompt answers its own Escape";
    f.owner.answer(platform::OwnerAuthentication::Outcome::refused);

    view.setDeleting(f.store->snapshot().accounts.front());
    ASSERT_NE(view.deleteDialog(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.handleEscape()) << "a dialog of the panel answers its own Escape";
    view.closeOverlayOrPanel();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.deleting());
    EXPECT_TRUE(panel.isVisible()) << "the first Escape closes only the dialog";

    {
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        EXPECT_FALSE(panel.handleEscape()) << "another window of ours is active";
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.handleEscape()) << "active: " << (QApplication::activeWindow() ? "some" : "none");
    f.scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.handleEscape()) << "a hidden panel takes no Escape";
}

TEST(AuthenticatorPanel, TheContentAreaShowsTheFirstStateThatApplies)
{
    AuthPanelFixture f;
    AuthenticatorPanelView &view = f.show();
    EXPECT_EQ(view.content(), Content::loading) << "nothing cached before the first load";
    EXPECT_FALSE(view.searchField()->isVisibleTo(&view));

    f.add({panelOtp("a", "GitHub"), panelOtp("b", "Bank")});
    EXPECT_EQ(view.content(), Content::list) << "cached accounts show at once";
    EXPECT_TRUE(view.searchField()->isVisibleTo(&view));
    EXPECT_EQ(view.tabTitles(), QStringList{"All"});
    Snapshot::onDark(*f.panel->window(), "auth-list");

    f.store->setQuery("zzz");
    EXPECT_EQ(view.content(), Content::loading) << "no match before the first load has finished";
    f.store->setQuery({});
    test::waitFor(f.store->loadCache());
    f.store->setQuery("zzz");
    EXPECT_EQ(view.content(), Content::noMatch);
    f.store->setQuery({});

    test::waitFor(f.store->toggleFavorite(f.store->snapshot().accounts.front().id()));
    const auto folder = test::waitFor(f.store->createFolder("Work"));
    EXPECT_EQ(view.tabTitles(), (QStringList{"All", "Favourites", "Work"})) << "favourites between all and the folders";

    f.user.reset();
    f.store->snapshotChanged();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.content(), Content::gate);
    EXPECT_FALSE(view.searchField()->isVisibleTo(&view));
    EXPECT_EQ(view.findChild<QWidget *>("add"), nullptr) << "no header buttons signed out";
    (void)folder;
}

TEST(AuthenticatorPanel, ClickingTheFolderTabsInTurnRebuildsThemAfterTheClickedTabsOwnEvent)
{
    AuthPanelFixture f;
    f.add({panelOtp("a", "GitHub"), panelOtp("b", "Bank")});
    test::waitFor(f.store->loadCache());
    const auto folder = test::waitFor(f.store->createFolder("Work"));
    ASSERT_TRUE(folder.has_value());
    test::waitFor(f.store->setFolder(f.store->snapshot().accounts.front().id(), *folder));
    AuthenticatorPanelView &view = f.show();
    ASSERT_EQ(view.tabTitles(), (QStringList{"All", "Work"}));

    for (const int index : {1, 0, 1, 0}) {
        QWidget *tab = view.tab(index);
        ASSERT_TRUE(tab);
        // Deleted inside its release, the tab leaves a dangling pointer in the card's proxy
        // (Qt's own reads of it are beyond the sanitiser's sight).
        EXPECT_TRUE(clickThroughCard(*f.panel->window(), *tab)) << "the clicked tab was deleted inside its own release";
        QCoreApplication::processEvents();
        EXPECT_EQ(f.store->selectedFilter().kind, index == 0 ? AuthenticatorStore::AuthFilter::Kind::all : AuthenticatorStore::AuthFilter::Kind::folder);
        EXPECT_EQ(view.tabTitles(), (QStringList{"All", "Work"})) << "the tabs of the last filter, once each";
    }
}

TEST(AuthenticatorPanel, AnEmptyLoadedVaultOffersToAddAndAKeyringThatDoesNotAnswerIsSaid)
{
    AuthPanelFixture f;
    const VaultAccount only = test::vaultRecord("only");
    AuthVaultCache cache(QStringLiteral("production"), f.keychain);
    ASSERT_TRUE(test::waitFor(cache.save({QStringLiteral("u-1"), {{only}, {}, {}}, std::nullopt, std::nullopt})).saved);
    AuthenticatorPanelView &view = f.show();
    EXPECT_EQ(view.content(), Content::list);
    test::waitFor(f.store->deleteAccount(only.id()));
    EXPECT_EQ(view.content(), Content::empty);
    view.setAdding(true);
    EXPECT_EQ(view.page(), Page::adding);
    view.closeOverlayOrPanel();
    EXPECT_EQ(view.page(), Page::main);

    AuthPanelFixture locked;
    locked.keychain.fail(platform::Keychain::Place::login, test::FakeKeychain::Operation::read, -67103);
    locked.keychain.fail(platform::Keychain::Place::dataProtection, test::FakeKeychain::Operation::read, -67103);
    test::FakeKeychain elsewhere;
    ASSERT_TRUE(test::waitFor(AuthVaultCache(QStringLiteral("production"), elsewhere).save({"u-1", {{only}, {}, {}}, {}, {}})).saved);
    AuthenticatorPanelView &problem = locked.show();
    EXPECT_FALSE(locked.store->vaultStorageProblem().isEmpty());
    EXPECT_EQ(problem.content(), Content::error) << "the keyring's message when nothing else can be shown";
}

// A vault file that does not load is said in the panel, where it will be kept, also beside a
// failed fetch's message.
TEST(AuthenticatorPanel, AVaultFileThatDoesNotLoadIsSaid)
{
    AuthPanelFixture f;
    test::FakeKeychain elsewhere;
    ASSERT_TRUE(test::waitFor(AuthVaultCache(QStringLiteral("production"), elsewhere).save({"u-1", {{test::vaultRecord("a")}, {}, {}}, {}, {}})).saved);
    AuthenticatorPanelView &view = f.show();
    EXPECT_EQ(f.store->vaultStorageProblem(), L(QStringLiteral("auth.vault.unloadable"), QStringLiteral("authenticator.vault.unreadable.bak")));
    EXPECT_TRUE(f.store->vaultStorageProblem().contains(QStringLiteral("authenticator.vault.unreadable.bak")));
    EXPECT_EQ(view.content(), Content::error);
    const auto shown = [&view] {
        QStringList texts;
        for (const QLabel *label : view.findChildren<QLabel *>())
            if (label->isVisibleTo(&view))
                texts << label->text();
        return texts.join(u'\n');
    };
    EXPECT_TRUE(shown().contains(QStringLiteral("authenticator.vault.unreadable.bak"))) << shown().toStdString();
}

TEST(AuthenticatorPanel, AClickCopiesTheCodeForTheTickAndACounterMovesOn)
{
    AuthPanelFixture f;
    const OTPAccount totp = panelOtp("alpha", "Alpha");
    const OTPAccount hotp = panelOtp("bank", "Bank", OTPType::hotp, 30, 5);
    f.add({totp, hotp});
    AuthAccountList &list = *f.show().list();
    ASSERT_EQ(list.lines().size(), 2);
    ASSERT_EQ(list.lines().at(0).account.otp.issuer, "Alpha");

    f.scheduler.advance(3.4);
    clickLine(list, 0);
    ASSERT_EQ(f.copies.size(), 1);
    EXPECT_EQ(f.copies.back(), totpAt(totp, f.store->tick())) << "the store's tick, not the clock";
    EXPECT_FALSE(f.copies.back().contains(' '));
    EXPECT_EQ(list.copiedID(), totp.id);

    f.scheduler.advance(1);
    clickLine(list, 1);
    EXPECT_EQ(f.copies.back(), OTPGenerator::generate(hotp.secret, 5, hotp.algorithm, hotp.digits).value);
    EXPECT_EQ(list.copiedID(), hotp.id) << "the mark moves at once";
    const auto advanced = storedAccount(*f.store, hotp.id);
    ASSERT_TRUE(advanced);
    EXPECT_EQ(advanced->otp.counter, 6u);
    EXPECT_TRUE(f.store->hasUnsynced());
    const auto onDisk = test::waitFor(AuthVaultCache(QStringLiteral("production"), f.keychain).load(QStringLiteral("u-1"))).cached;
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->snapshot.accounts.at(1).otp.counter, 6u) << "the file holds the next counter";

    f.scheduler.advance(1);
    clickLine(list, 1);
    EXPECT_EQ(f.copies.back(), OTPGenerator::generate(hotp.secret, 6, hotp.algorithm, hotp.digits).value);
    f.scheduler.advance(1.29);
    EXPECT_EQ(list.copiedID(), hotp.id) << "two copies a second apart end 1.3 s after the second";
    f.scheduler.advance(0.02);
    EXPECT_FALSE(list.copiedID());

    OTPAccount damaged = panelOtp("broken", "Broken");
    damaged.period = 0;
    list.copy({.otp = damaged});
    EXPECT_EQ(f.copies.size(), 3) << "a damaged record copies nothing";
}

TEST(AuthenticatorPanel, AChangedCodeCrossfadesUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        AuthPanelFixture f;
        f.reduceMotion = reduce;
        f.add({panelOtp("a", "GitHub")});
        AuthAccountList &list = *f.show().list();
        const QRect code = AuthRow::codeRect(list.rowRect(0)).toAlignedRect();
        const auto shot = [&] {
            QCoreApplication::processEvents();
            return list.viewport()->grab(code).toImage();
        };
        // The fixture starts at a window's first instant and shows 0.5 s on: the code changes at 30 s.
        f.scheduler.advance(29);
        const QImage before = shot();
        f.scheduler.advance(0.6);
        const QImage midway = shot();
        f.scheduler.advance(0.2);
        const QImage after = shot();
        f.scheduler.advance(0.5);
        EXPECT_EQ(after, shot()) << "the new code rests";
        EXPECT_NE(before, after) << "the code changed";
        if (reduce)
            EXPECT_EQ(midway, after) << "switches at once";
        else
            EXPECT_TRUE(midway != before && midway != after) << "0.1 s into a 0.2 s crossfade";
    }
}

TEST(AuthenticatorPanel, TheListReadsTheStoreOnlyWhenWhatItShowsChanges)
{
    AuthPanelFixture f;
    QList<OTPAccount> many;
    for (int i = 0; i < 500; ++i)
        many << panelOtp(QString("user%1").arg(i), QString("Service %1").arg(i, 3, 10, QChar('0')));
    f.add(many);
    AuthAccountList &list = *f.show().list();
    const int reads = list.reloadCount();
    f.scheduler.advance(10);
    EXPECT_EQ(list.reloadCount(), reads) << "never per tick";
    f.store->setQuery("service 00");
    EXPECT_EQ(list.reloadCount(), reads + 1);
    f.store->setSelectedFilter({AuthenticatorStore::AuthFilter::Kind::favorites, {}});
    EXPECT_EQ(list.reloadCount(), reads + 2);
}

TEST(AuthenticatorPanel, AThirtySecondRingRepaintsAFewTimesASecond)
{
    AuthPanelFixture f;
    f.add({panelOtp("a", "GitHub")});
    AuthAccountList &list = *f.show().list();
    const QRect ring = AuthRow::ringRect(list.rowRect(0)).toAlignedRect();
    struct Counter : QObject {
        QRect ring;
        int ringPaints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && static_cast<QPaintEvent *>(event)->region().intersects(ring))
                ++ringPaints;
            return false;
        }
    } counter;
    counter.ring = ring;
    // Away from a window change: 1'700'000'012 is 2 s into a window.
    f.scheduler.advance(2);
    QCoreApplication::processEvents();
    list.viewport()->installEventFilter(&counter);
    for (int frame = 0; frame < 10 * 60; ++frame) {
        f.scheduler.advance(1.0 / 60);
        QCoreApplication::processEvents();
    }
    EXPECT_GT(counter.ringPaints, 10) << "the arc moves";
    EXPECT_LE(counter.ringPaints, 5 * 10);
}

namespace {

// The context switches of each pooled thread of this process, by thread id. Work Qt's raster
// painter hands to its thread pool starts a thread or wakes one; an idle one may end meanwhile.
QMap<QString, long long> pooledThreadSwitches()
{
    QMap<QString, long long> threads;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks + task + QStringLiteral("/comm"));
        QFile status(tasks + task + QStringLiteral("/status"));
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("Thread (pooled)") || !status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                threads[task] += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return threads;
}

// The pooled threads that started or woke since `before`.
QStringList wokenSince(const QMap<QString, long long> &before)
{
    QStringList woken;
    const QMap<QString, long long> now = pooledThreadSwitches();
    for (auto thread = now.cbegin(); thread != now.cend(); ++thread)
        if (!before.contains(thread.key()) || before.value(thread.key()) != thread.value())
            woken << thread.key();
    return woken;
}

// Paint events of every widget of the panel, the card's content with it.
struct PaintCounter : QObject {
    QHash<QString, int> paints;
    explicit PaintCounter(QWidget &window, QWidget &content)
    {
        for (QWidget *root : {&window, &content}) {
            root->installEventFilter(this);
            for (QWidget *child : root->findChildren<QWidget *>())
                child->installEventFilter(this);
        }
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[QString::fromLatin1(watched->metaObject()->className())];
        return false;
    }
};

} // namespace

// A tick repaints a ring or a code in every row in view, which the card's graphics view widens to
// one tall rectangle: the glass behind it must not be filled afresh (a fill that tall goes to
// Qt's thread pool, waking its threads many times a second), nor the rows' names redrawn.
TEST(AuthenticatorPanel, WhileItTicksOnlyTheListAndTheGlassBehindItRepaintAllOnThisThread)
{
    AuthPanelFixture f;
    QList<OTPAccount> accounts;
    for (int i = 0; i < 12; ++i)
        accounts << panelOtp(QString("user%1").arg(i), QString("Service %1").arg(i), OTPType::totp, i % 3 ? 30 : 60);
    f.add(accounts);
    AuthenticatorPanelView &view = f.show();
    for (int frame = 0; frame < 5 * 60; ++frame) {
        f.scheduler.advance(1.0 / 60);
        QCoreApplication::processEvents();
    }
    QThreadPool::globalInstance()->waitForDone();
    PaintCounter counter(*f.panel->window(), *view.window());
    const QMap<QString, long long> pool = pooledThreadSwitches();
    // Across a window change of the 30 s codes (at 30 s from the fixture's start).
    for (int frame = 0; frame < 30 * 60; ++frame) {
        f.scheduler.advance(1.0 / 60);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(wokenSince(pool), QStringList()) << "a repaint went to Qt's thread pool";
    EXPECT_GT(counter.paints.value("tavrix::PanelGlass"), 30) << "the rings move";
    EXPECT_LE(counter.paints.value("tavrix::PanelGlass"), 5 * 30) << "the card repaints a few times a second, not at the frame rate";
}

// Only the parts of a row a repaint reaches are drawn, as a whole paint draws them.
TEST(AuthenticatorPanel, ARowRepaintedForItsRingDrawsTheRingAsAWholePaintDoes)
{
    const VaultAccount account{.otp = panelOtp("a", "GitHub")};
    const QRectF row(0, 0, 360, AuthRow::height);
    const QRectF ring = AuthRow::ringRect(row);
    const auto draw = [&](std::optional<QRectF> exposed) {
        QImage image(row.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(20, 24, 40));
        QPainter painter(&image);
        AuthRow::paint(painter, row, account, AuthRow::face(account.otp, 1'700'000'015), {.ringProgress = 0.2, .exposed = exposed});
        return image;
    };
    const QImage whole = draw(std::nullopt);
    const QImage ringOnly = draw(ring);
    EXPECT_EQ(ringOnly.copy(ring.toAlignedRect()), whole.copy(ring.toAlignedRect()));
    const QRect names(QPointF(AuthRow::padding * 2 + AuthRow::tileSide, 0).toPoint(), AuthRow::codeRect(row).bottomLeft().toPoint());
    EXPECT_NE(ringOnly.copy(names), whole.copy(names)) << "the names are left out";
}

TEST(AuthenticatorPanel, TheRingStartsAsADotAtTwelveAndTurnsFestiveAtTenSeconds)
{
    const VaultAccount account{.otp = panelOtp("a", "GitHub")};
    const QRectF row(0, 0, 360, AuthRow::height);
    const QRectF ring = AuthRow::ringRect(row);
    const auto draw = [&](double tick, double progress) {
        QImage image(row.size().toSize() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(QColor(20, 24, 40));
        QPainter painter(&image);
        AuthRow::paint(painter, row, account, AuthRow::face(account.otp, tick), {.ringProgress = progress});
        return image;
    };
    const auto at = [](const QImage &image, QPointF point) { return QColor(image.pixel((point * 2).toPoint())); };
    const QPointF top(ring.center().x(), ring.top() + 1);
    const QPointF right(ring.right() - 1, ring.center().y());

    const QImage start = draw(1'700'000'010, 0);
    EXPECT_GT(at(start, top).blue(), 180) << "a dot at twelve o'clock in the accent";
    EXPECT_LT(at(start, right).blue(), 120) << "nothing yet at three o'clock";

    const QImage eleven = draw(1'700'000'029, 19.0 / 30);
    EXPECT_GT(at(eleven, right).blue(), at(eleven, right).red()) << "accent with 11 s left";
    const QImage ten = draw(1'700'000'030, 20.0 / 30);
    EXPECT_GT(at(ten, right).red(), at(ten, right).blue()) << "festival with 10 s left";
    const auto festiveCodePixels = [&](const QImage &image) {
        int count = 0;
        const QRect code = (AuthRow::codeRect(row).toAlignedRect());
        for (int y = code.top() * 2; y < code.bottom() * 2; ++y)
            for (int x = code.left() * 2; x < code.right() * 2; ++x) {
                const QColor pixel(image.pixel(x, y));
                count += pixel.red() > 200 && pixel.blue() < 140;
            }
        return count;
    };
    EXPECT_EQ(festiveCodePixels(eleven), 0);
    EXPECT_GT(festiveCodePixels(ten), 20);
}

// The row's menu opens over the dark card in the panels' look, its symbols in light ink.
TEST(AuthenticatorPanel, ARowsMenuIsInThePanelsLookWithLightSymbols)
{
    AuthPanelFixture f;
    f.add({panelOtp("alpha", "Alpha")});
    AuthAccountList &list = *f.show().list();
    ASSERT_EQ(list.lines().size(), 1);
    const std::unique_ptr<QMenu> menu = list.menuFor(list.lines().at(0).account);
    ASSERT_NE(qobject_cast<PanelMenu *>(menu.get()), nullptr);
    Snapshot::of(*menu, QStringLiteral("auth-row-menu"));
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QImage symbol = action->icon().pixmap(16).toImage();
        int ink = 0;
        int dark = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                if (const QColor pixel = symbol.pixelColor(x, y); pixel.alpha() > 128) {
                    ++ink;
                    dark += pixel.lightness() < 160;
                }
        EXPECT_GT(ink, 0) << qPrintable(action->text());
        EXPECT_EQ(dark, 0) << qPrintable(action->text()) << ": a dark symbol on the dark menu";
    }
}
