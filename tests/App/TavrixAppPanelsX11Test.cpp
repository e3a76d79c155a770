#include "DAVev/AirDrop/NearbyDevicePicker.h"
#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/Launcher/BindingPickerView.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetModel.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetView.h"
#include "DAVev/Translate/TranslateModel.h"
#include "DAVev/Translate/TranslatePanelController.h"
#include "DAVev/Translate/TranslatePanelView.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/Media/MovieProbe.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Support/AccessibilitySession.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/MenuShapes.h"

#include <QDirIterator>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>

TEST_F(TavrixAppX11, TheClipboardHistoryKeepsCopiesButNotSecretsAndPutsAChosenOneBack)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    ClipboardOwner first({QStringLiteral("UTF8_STRING=first")});
    ASSERT_TRUE(first.waitUntilServed(QStringLiteral("UTF8_STRING"))) << "the application never fetched the copy";
    ClipboardOwner second({QStringLiteral("UTF8_STRING=second")});
    ASSERT_TRUE(second.waitUntilServed(QStringLiteral("UTF8_STRING")));
    ClipboardOwner secret({QStringLiteral("UTF8_STRING=hunter2"), QStringLiteral("x-kde-passwordManagerHint=secret")});
    ASSERT_TRUE(secret.waitUntilServed(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_FALSE(secret.served().contains(QStringLiteral("UTF8_STRING"))) << "a secret's text is never fetched";
    // Authenticator links copied plainly, as for the authenticator's add sheet.
    for (const char *link : {"otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP&issuer=Example",
                             "otpauth-migration://offline?data=CjEKCkhlbGxvId6tvu8SBWFsaWNlGgdFeGFtcGxlIAEoATACEAEYASAA"}) {
        ClipboardOwner plain({QStringLiteral("UTF8_STRING=") + QLatin1String(link)});
        ASSERT_TRUE(plain.waitUntilServed(QStringLiteral("UTF8_STRING"))) << link;
    }

    // The left layer binds H to the clipboard history; the chord is pressed again until the
    // engine has grabbed it.
    const QSize panelSize(440, 544);
    bool reachedFront = true;
    for (int attempt = 0; attempt < 5 && reachedFront; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:h", "up:h", "up:Alt_L"}));
        reachedFront = front.waitForKeyPresses(2, 2000).contains(QStringLiteral("h"));
    }
    ASSERT_FALSE(reachedFront) << "the application never took Alt+H";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Alt+H showed no history panel";

    ASSERT_TRUE(XDisplay::postKeys({"down:Down", "up:Down", "down:Return", "up:Return"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Return left the panel on screen";
    EXPECT_EQ(ClipboardOwner::read(), QByteArray("first"));

    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    const QString index = AppPaths::clipboardStoreFile();
    EXPECT_EQ(tavrix::test::modeOf(index), 0600u);
    QFile file(index);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("first"));
    EXPECT_EQ(records.at(1).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("second"));
    QDirIterator written(TestHome::path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (written.hasNext()) {
        QFile any(written.next());
        if (!any.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = any.readAll();
        for (const char *kept : {"hunter2", "JBSWY3DPEHPK3PXP", "CjEKCkhlbGxvId6tvu8"})
            EXPECT_FALSE(bytes.contains(kept)) << kept << " in " << written.filePath().toStdString();
    }
}

TEST_F(TavrixAppX11, RightAltIOpensTheSystemMonitorAndEscapeGivesTheFocusBack)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    // The right layer binds I to the system monitor from the first start.
    const QSize panelSize(320, 300);
    const QString rightAlt = QStringLiteral("#%1").arg(m_display.keycodeAt("RALT"));
    ASSERT_TRUE(pressUntilTaken(front, "AD08", rightAlt)) << "the application never took Right Alt+I";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Right Alt+I showed no system monitor";
    EXPECT_TRUE(AppProcess::waitForLogLine("[sysmon] panel show"));
    QImage image;
    EXPECT_TRUE(waitUntil([&] {
        const auto window = shownWindow(panelSize);
        image = window ? m_display.image(*window) : QImage();
        return !image.isNull() && !isOneColour(image);
    })) << "the system monitor never painted";
    Snapshot::keep(image, QStringLiteral("sysmon-x11"));

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Escape left the system monitor on screen";
    EXPECT_FALSE(front.takeKeyPresses().contains(QStringLiteral("Escape"))) << "the panel had the keyboard";
    EXPECT_TRUE(front.keyboardIsBack());
}

TEST_F(TavrixAppX11, RightAltCOpensTheCalendarWhoseTitleOpensTheNavigator)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    // The right layer binds C to the calendar from the first start.
    const QString c = QStringLiteral("#%1").arg(m_display.keycodeAt("AB03"));
    const QSize panelSize(740, 486);
    bool reachedFront = true;
    for (int attempt = 0; attempt < 5 && reachedFront; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_R", "down:" + c, "up:" + c, "up:Alt_R"}));
        reachedFront = front.waitForKeyPresses(2, 2000).size() >= 2;
    }
    ASSERT_FALSE(reachedFront) << "the application never took Right Alt+C";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Right Alt+C showed no calendar";
    const unsigned long panel = *shownWindow(panelSize);
    const QImage card = restingLauncherImage(panel, false);
    ASSERT_EQ(card.size(), panelSize) << "the calendar's card did not come to rest";
    Snapshot::keepOnDark(card, QStringLiteral("app-calendar-panel"));

    // The month title sits at the card's top left, inside the 18-point inset.
    const QRect frame = m_display.geometry(panel);
    m_display.clickAt(frame.topLeft() + QPoint(18 + 40, 18 + 15));
    const auto navigator = [&]() -> std::optional<unsigned long> {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.size(window).width() == 300)
                return window;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return navigator().has_value(); })) << "the title opened no navigator";
    const QRect popup = m_display.geometry(*navigator());
    EXPECT_GT(popup.top(), frame.top() + 18) << "the navigator opens below the title";
    // Once it has drawn itself, the gap between its header and the chips is its even dark ground.
    const auto drawn = [&] {
        const QImage image = m_display.image(*navigator());
        const QColor ground(28, 31, 41);
        for (int y = 8 + 16 + 30 + 3; y < 8 + 16 + 30 + 10; ++y)
            for (int x = 16; x < popup.width() - 16; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - ground.red()) > 2 || std::abs(pixel.blue() - ground.blue()) > 2)
                    return false;
            }
        return true;
    };
    ASSERT_TRUE(waitUntil(drawn)) << "the navigator never drew itself";
    Snapshot::keepOnDark(m_display.image(*navigator()), QStringLiteral("app-calendar-navigator"));

    // A month chip other than the month on show: below the arrow, the inset, the 30-point
    // header and the 12-point gap; four chips a row, 7 apart.
    const int chip = QDate::currentDate().month() == 1 ? 1 : 0;
    const double chipWidth = (300 - 2 * 16 - 3 * 7) / 4.0;
    m_display.clickAt(popup.topLeft() + QPoint(int(16 + chip * (chipWidth + 7) + chipWidth / 2), 8 + 16 + 30 + 12 + 18));
    EXPECT_TRUE(waitUntil([&] { return !navigator(); })) << "a month pick left the navigator open";
    ASSERT_TRUE(shownWindow(panelSize).has_value());
    const QRect monthPage(18, 60, 416, 360);
    EXPECT_TRUE(waitUntil([&] { return m_display.image(panel).copy(monthPage) != card.copy(monthPage); }))
        << "the pick did not change the month on show";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Escape left the calendar on screen";
    EXPECT_FALSE(front.takeKeyPresses().contains(QStringLiteral("Escape")));
    EXPECT_TRUE(front.keyboardIsBack());
}

namespace {

// The left layer binds J to the colour picker before the application starts; the chord has
// no seeded binding.
class TavrixAppColorPickerX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        bindBeforeStart(QStringLiteral("J"), ActionRef::feature(FeatureID::colorPicker), QStringLiteral("Colour picker"));
        TavrixAppX11::SetUp();
    }

    // The picker's display while it is on screen: a viewable window of its width.
    std::optional<QRect> shownHUD() const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.size(window).width() == 268)
                return m_display.geometry(window);
        return std::nullopt;
    }
};

} // namespace

TEST_F(TavrixAppColorPickerX11, AltJPicksAPixelIntoTheClipboardAndAClickElsewhereEndsTheDisplay)
{
    FocusedTestWindow front;
    const QRect screen(0, 0, 1440, 900);
    const QRect area(500, 300, 240, 160);
    PaintedWindow picture(area.topLeft(), [&] {
        QImage fill(area.size(), QImage::Format_RGB32);
        fill.fill(qRgb(0x1E, 0x90, 0xFF));
        return fill;
    }());
    ASSERT_TRUE(waitForHotkeys());
    ASSERT_TRUE(pressUntilTaken(front, "AC07")) << "the application never took Alt+J";
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "the picker put up no overlay";
    m_display.clickAt(area.center());
    ASSERT_TRUE(waitUntil([&] { return ClipboardOwner::read() == QByteArray("#1E90FF"); }))
        << "the clipboard holds " << ClipboardOwner::read().value_or("nothing").toStdString();
    std::optional<QRect> hud;
    ASSERT_TRUE(waitUntil([&] { return (hud = shownHUD()).has_value(); })) << "no display after the pick";
    EXPECT_EQ(hud->x(), qRound((1440 - hud->width()) / 2.0));
    EXPECT_EQ(hud->y() + hud->height(), 720);
    Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), *hud), QStringLiteral("app-color-picker-display"));

    const QRect frontFrame = m_display.geometry(front.window());
    m_display.clickAt(frontFrame.center());
    EXPECT_TRUE(waitUntil([&] { return !shownHUD(); })) << "a press in another application left the display up";

    ASSERT_TRUE(pressUntilTaken(front, "AC07"));
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "the second pick put up no overlay";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen); })) << "Escape left the overlay up";
    QTest::qWait(500);
    EXPECT_FALSE(shownHUD()) << "a cancelled pick showed a display";
    EXPECT_EQ(ClipboardOwner::read(), QByteArray("#1E90FF"));
}

TEST_F(TavrixAppX11, RecognisedSpanishIsTranslatedIntoTheEnglishPickedInThePickerAndCopied)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(300, 300, 800, 80);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), textPicture(area.size(), QStringLiteral("El gato duerme en la casa grande y el perro come")));
    ASSERT_TRUE(waitForHotkeys());
    m_display.movePointer(QPoint(700, 600));
    ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";
    m_display.movePointer(area.topLeft() + QPoint(4, 4));
    m_display.press();
    m_display.movePointer(area.center());
    m_display.movePointer(area.bottomRight() - QPoint(4, 4));
    m_display.release();
    std::optional<unsigned long> toolbar;
    ASSERT_TRUE(waitUntil([&] {
        return (toolbar = shownWindowWhere([&](unsigned long window) { return m_display.geometry(window) != screen; })).has_value();
    })) << "no toolbar";
    ASSERT_TRUE(placedGeometry(*toolbar)) << "the toolbar kept moving";
    // Recognise: the main row's eleventh button, after one divider.
    const QRect bar = m_display.geometry(*toolbar);
    m_display.clickAt(QPoint(bar.x() + 8 + 40 * 10 + 5 + 18, bar.y() + 8 + 16));

    // Recognition in the default languages takes a while under the sanitizers.
    ASSERT_TRUE(AppProcess::waitForLogLine("[lifecycle] translate.ocr ended: completed")) << "the recognition never ended";
    const QSize panelSize = ScaledPanelChrome::windowSize(TranslatePanelController::baseSize, 1.0, false);
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Recognise opened no translation panel";
    const unsigned long panel = *shownWindow(panelSize);
    ASSERT_FALSE(restingLauncherImage(panel).isNull()) << "the panel never came to rest";
    const QPoint origin = m_display.geometry(panel).topLeft();

    // Where the picker and the footer's buttons sit: the same view laid out here.
    TranslateModel probeModel;
    test::FakePasteboard probePasteboard;
    test::ManualScheduler probeScheduler;
    TranslatePanelView probe(probeModel, probePasteboard, probeScheduler, [] {});
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.show();
    const auto centreOf = [&](const QWidget *widget) { return origin + widget->mapTo(&probe, widget->rect().center()); };
    const MenuButton *picker = probe.findChild<MenuButton *>();
    const QList<QPushButton *> footer = probe.findChildren<QPushButton *>();
    ASSERT_TRUE(picker);
    ASSERT_EQ(footer.size(), 2);

    // The picker's menu opens below it as a window of its own; English is its third row.
    const std::unique_ptr<QMenu> probeMenu = const_cast<MenuButton *>(picker)->makeMenu();
    probeMenu->ensurePolished();
    probeMenu->adjustSize();
    const QPoint menuOrigin = origin + picker->mapTo(&probe, QPoint(0, picker->height()));
    const QPoint englishRow = menuOrigin + probeMenu->actionGeometry(probeMenu->actions().at(2)).center();
    const QRgb underEnglish = PaintedWindow::rootPixels(m_display.get(), QRect(englishRow, QSize(1, 1))).pixel(0, 0);
    m_display.clickAt(centreOf(picker));
    ASSERT_TRUE(waitUntil([&] {
        return PaintedWindow::rootPixels(m_display.get(), QRect(englishRow, QSize(1, 1))).pixel(0, 0) != underEnglish;
    })) << "the picker opened no menu";
    m_display.clickAt(englishRow);
    ASSERT_TRUE(waitUntil([&] {
        return PaintedWindow::rootPixels(m_display.get(), QRect(englishRow, QSize(1, 1))).pixel(0, 0) == underEnglish;
    })) << "the menu stayed open";
    ASSERT_FALSE(restingLauncherImage(panel).isNull()) << "the panel never came to rest after the menu";

    // Retranslate is clicked until the result changes; Copy is enabled once the translation
    // has come, so it is clicked until the clipboard has it.
    const QRect aboveFooter(0, 0, probe.width(), footer.at(0)->mapTo(&probe, QPoint(0, 0)).y() - 8);
    const QImage failed = m_display.image(panel).copy(aboveFooter);
    ASSERT_TRUE(waitUntil([&] {
        m_display.clickAt(centreOf(footer.at(0)));
        return QTest::qWaitFor([&] { return m_display.image(panel).copy(aboveFooter) != failed; }, 1000);
    })) << "retranslate did nothing";
    const QByteArray english("The cat sleeps in the big house and the dog eats");
    EXPECT_TRUE(waitUntil([&] {
        m_display.clickAt(centreOf(footer.at(1)));
        return QTest::qWaitFor([&] { return ClipboardOwner::read() == english; }, 1000);
    })) << "the clipboard holds " << ClipboardOwner::read().value_or("nothing").toStdString();
    Snapshot::keep(m_display.image(panel), QStringLiteral("app-translate-english"));
}

namespace {

// The desktop's accessibility bus runs on the session before the application starts, and the
// Qt menu window is in front.
class TavrixAppCheatSheetX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_accessibility.emplace(sessionEnvironment(), m_bus.connect());
        ASSERT_TRUE(m_accessibility->isUp()) << "at-spi-bus-launcher is installed by scripts/bootstrap (at-spi2-core)";
        TavrixAppX11::SetUp();
    }
    void TearDown() override
    {
        TavrixAppX11::TearDown();
        AppProcess::terminate(m_menus);
        m_accessibility.reset();
    }

    // The cheat sheet of the fixture's menus as this process draws it, on the card's glass of
    // `glass`.
    static QImage expectedCheatSheet(QSize size, QRgb glass)
    {
        // The application's symbols come from the full icon theme it chooses.
        const QString theme = QIcon::themeName();
        if (theme.isEmpty() || theme == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        PanelImageCache::shared().clear();
        test::ManualScheduler scheduler;
        ShortcutCheatSheetModel model;
        model.setAppName(QStringLiteral("Menus"));
        model.apply(ShortcutScan::ready(QStringLiteral("Menus"), test::MenuShapes::fixtureGroups()));
        ShortcutCheatSheetView view(model, scheduler, [] {});
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(glass);
        view.render(&picture);
        QIcon::setThemeName(theme);
        PanelImageCache::shared().clear();
        return picture;
    }

    std::optional<test::AccessibilitySession> m_accessibility;
    QProcess m_menus;
};

} // namespace

TEST_F(TavrixAppCheatSheetX11, AltKShowsTheFrontApplicationsShortcutsAndEscapeGivesItTheFocusBack)
{
    const unsigned long menus = m_accessibility->startMenuWindow(m_menus, test::AccessibilitySession::Toolkit::qt);
    ASSERT_NE(menus, 0u) << "the menu window never came onto the accessibility bus";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == menus; })) << "the menu window is not in front";
    ASSERT_TRUE(waitForHotkeys());

    // Without a compositing manager the window is the card alone.
    const QSize card = ShortcutCheatSheetView::contentSize;
    const QString k = QStringLiteral("#%1").arg(m_display.keycodeAt("AC08"));
    // Pressed again only while the sheet has not begun to show: a second Alt+K would close it.
    const auto showing = [] { return AppProcess::log().contains("[shortcuts] show"); };
    for (int attempt = 0; attempt < 5 && !showing(); ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + k, "up:" + k, "up:Alt_L"}));
        static_cast<void>(QTest::qWaitFor(showing, 3000));
    }
    ASSERT_TRUE(waitUntil([&] { return shownWindow(card).has_value(); })) << "Alt+K showed no cheat sheet";
    const unsigned long panel = *shownWindow(card);
    ASSERT_TRUE(AppProcess::waitForLogLine("[lifecycle] shortcuts.scan ended: completed")) << "the scan never completed";
    // Once it has settled the window shows the groups as this process draws them on the card's
    // glass, inside the rounded corners where the window's cut does not reach.
    const QRect inner = QRect(QPoint(0, 0), card).adjusted(16, 16, -16, -16);
    QImage shown;
    QImage expected;
    QRgb glassDrawnOn = 0;
    int distance = 256;
    const bool matched = waitUntil([&] {
        shown = pixelsOf(m_display.image(panel));
        if (shown.size() != card)
            return false;
        if (const QRgb glass = shown.pixel(card.width() / 2, card.height() - 40); expected.isNull() || glass != glassDrawnOn) {
            glassDrawnOn = glass;
            expected = pixelsOf(expectedCheatSheet(card, glass));
        }
        distance = test::worstChannelDistance(shown.copy(inner), expected.copy(inner));
        return distance <= 6;
    });
    Snapshot::keep(shown, QStringLiteral("app-cheat-sheet"));
    Snapshot::keep(expected, QStringLiteral("app-cheat-sheet-expected"));
    EXPECT_TRUE(matched) << "worst channel distance " << distance;

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(card); })) << "Escape left the cheat sheet on screen";
    EXPECT_TRUE(waitUntil([&] { return m_display.activeWindow() == menus; })) << "the focus did not go back to the menu window";
}

// Left Alt+F shows the sending panel; the card's button hands what was copied to the device
// picker, and Return gives it to the paired phone through KDE Connect on the session bus.
TEST_F(TavrixAppX11, ACopiedFileGoesToThePairedPhoneFromTheSendingPanel)
{
    FakeKdeConnect kdeConnect(m_bus.connect());
    kdeConnect.devices = {{QStringLiteral("phone_1"), QStringLiteral("Test Phone")}};
    QFile file(TestHome::path() + QStringLiteral("/for the phone.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello phone");
    file.close();
    const QByteArray uri = QUrl::fromLocalFile(file.fileName()).toEncoded();
    ClipboardOwner owner({QStringLiteral("text/uri-list=") + QString::fromLatin1(uri)});
    ASSERT_TRUE(owner.owns());

    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    QRect cardRight;
    ASSERT_NO_FATAL_FAILURE(openSendingPanel(front, cardRight));
    const std::optional<QPoint> pill = restingAccentButton(cardRight);
    ASSERT_TRUE(pill) << "the clipboard card shows no send button";
    EXPECT_TRUE(kdeConnect.calls.empty()) << "nothing asks KDE Connect before a send";

    ASSERT_TRUE(m_display.clickAt(*pill));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(AirDropPanelController::baseSize.toSize()); })) << "the panel stayed up";
    const QSize pickerSize = NearbyDevicePicker::baseSize.toSize();
    ASSERT_TRUE(waitUntil([&] { return shownWindow(pickerSize).has_value(); })) << "no device picker appeared";
    ASSERT_TRUE(waitUntil([&] { return !kdeConnect.callsOf(QStringLiteral("hasPlugin")).empty(); }))
        << "the picker did not ask for devices";
    bool handedOff = false;
    for (int attempt = 0; attempt < 5 && !handedOff; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
        handedOff = QTest::qWaitFor([&] { return !kdeConnect.callsOf(QStringLiteral("shareUrl")).empty(); }, 3000);
    }
    ASSERT_TRUE(handedOff) << "Return handed nothing to KDE Connect";
    EXPECT_TRUE(waitUntil([&] {
        return shownWindowWhere([&](unsigned long window) { return m_display.size(window).height() < 80; }).has_value();
    })) << "no toast told of the hand-off";
    const auto shares = kdeConnect.callsOf(QStringLiteral("shareUrl"));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].path, QStringLiteral("/modules/kdeconnect/devices/phone_1/share"));
    EXPECT_EQ(shares[0].arguments, QVariantList{QString::fromLatin1(uri)});
    EXPECT_TRUE(AppProcess::waitForLogLine("[airdrop] handed off 1 items")) << "no hand-off was told";
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(pickerSize); })) << "the picker stayed up";
}

// An image the image tools copied is Tavrix's own offer on the clipboard: Left Alt+F still
// offers it as the clipboard card, as it does an image another program copied.
TEST_F(TavrixAppX11, AnImageTavrixCopiedIsOfferedByTheSendingPanel)
{
    FocusedTestWindow front;
    const QString photo = TestHome::path() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(ImageFixtures::write(photo, ImageFixtures::jpeg(ImageFixtures::cornerPhoto(600, 400, 1))));
    ASSERT_TRUE(waitForHotkeys());
    const QSize toolsSize = ScaledPanelChrome::windowSize(ImageToolsPanelController::baseSize, 1.0, false);
    ASSERT_TRUE(pressUntilTaken(front, "AD10")) << "the application never took Alt+P";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(toolsSize).has_value(); })) << "Alt+P showed no image tools";
    const std::optional<QPoint> resting = restingCardOrigin(*shownWindow(toolsSize));
    ASSERT_TRUE(resting) << "the image tools' card never came to rest";
    const QPoint card = *resting;
    {
        ClipboardOwner copied({QStringLiteral("text/uri-list=") + QString::fromUtf8(QUrl::fromLocalFile(photo).toEncoded())});
        ASSERT_TRUE(copied.owns());
        m_display.clickAt(card + imageToolsPastePill);
        ASSERT_TRUE(waitUntil([&] {
            const QColor thumbnail = m_display.image(*shownWindow(toolsSize)).pixelColor(imageToolsThumbnail);
            return thumbnail.red() > 100 && thumbnail.green() > 100;
        })) << "the pasted photo did not load";
    }
    m_display.clickAt(card + imageToolsCopyPill);
    ASSERT_TRUE(waitUntil([&] { return ClipboardOwner::read(QStringLiteral("image/png")).has_value(); })) << "Copy put no PNG on the clipboard";

    QRect cardRight;
    ASSERT_NO_FATAL_FAILURE(openSendingPanel(front, cardRight));
    EXPECT_TRUE(waitUntil([&] { return restingAccentButton(cardRight).has_value(); })) << "our own copied image has no clipboard card";
}
