#include "DAVev/AirDrop/NearbyDevicePicker.h"
#include "DAVev/DevTools/DevToolsPanelView.h"
#include "DAVev/DevTools/Engine/DevJSON.h"
#include "DAVev/DevTools/JSONToolView.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/DevTools/QRToolView.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/Launcher/BindingPickerView.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/Panel/ToolField.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/BrowserShapes.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/FullFilesystem.h"
#include "tests/Support/LoopbackHttpsServer.h"

#include <QFileInfo>
#include <QMimeData>

TEST_F(TavrixAppX11, RightAltTOpensTheToolboxWhoseJSONEditorFormatsAndKeepsEscape)
{
    FocusedTestWindow front;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, window));
    EXPECT_TRUE(AppProcess::waitForLogLine("[devtools] panel show"));

    const QRect frame = m_display.geometry(window);
    m_display.clickAt(frame.center());
    ASSERT_TRUE(XDisplay::postKeys({"down:bracketleft", "up:bracketleft", "down:1", "up:1", "down:comma", "up:comma", "down:2",
                                    "up:2", "down:bracketright", "up:bracketright"}));
    m_display.clickAt(frame.topLeft() + QPoint(24, 442));
    const QStringList copyAll{"down:Control_L", "down:a", "up:a", "down:c", "up:c", "up:Control_L"};
    const QByteArray formatted("[\n  1,\n  2\n]");
    // Format runs off the main thread: the text is copied again until the formatted one is in.
    EXPECT_TRUE(waitUntil([&] { return XDisplay::postKeys(copyAll) && ClipboardOwner::read() == formatted; }))
        << "Format did not reach the editor: " << ClipboardOwner::read().value_or("nothing").toStdString();

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    {
        // Another owner in between: the editor's copy must come from the panel still up.
        ClipboardOwner other({QStringLiteral("UTF8_STRING=other")});
        ASSERT_TRUE(other.owns());
    }
    EXPECT_TRUE(shownWindow(toolboxSize).has_value()) << "Escape in the editor closed the panel";
    ASSERT_TRUE(XDisplay::postKeys(copyAll));
    EXPECT_TRUE(waitUntil([&] { return ClipboardOwner::read() == formatted; })) << "the editor lost its text";

    ASSERT_TRUE(XDisplay::postKeys(rightAltT()));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(toolboxSize); })) << "Right Alt+T left the toolbox up";
    front.takeKeyPresses();
    EXPECT_TRUE(front.keyboardIsBack());
}

namespace {

// Where the JSON tool's Format and Minify stand in the toolbox's card: the same view laid out here.
struct JSONSpots {
    QPoint format, minify;

    JSONSpots()
    {
        test::devtools::ToolHarness harness;
        PanelPresentation presentation;
        DevToolsPanelView view(harness.services, presentation);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(440, 468);
        view.show();
        QCoreApplication::processEvents();
        auto *json = qobject_cast<JSONToolView *>(view.toolView());
        const auto at = [&view](QWidget &widget) { return widget.mapTo(&view, widget.rect().center()); };
        format = at(json->formatPill());
        minify = at(json->minifyPill());
    }
};

} // namespace

// A minified document of 5 MB, one line, pasted from another program goes in while a chord
// still answers at once; Format makes it many lines and Minify one again, each copied out whole.
TEST_F(TavrixAppX11, TheJSONToolTakesFormatsAndMinifiesAFiveMegabyteDocument)
{
    const QString minified = QStringLiteral("[") + QStringLiteral("{\"key\":12345,\"name\":\"value\"},").repeated(180'000)
        + QStringLiteral("{}]");
    const qsizetype roomy = 4 * minified.size();
    const DevJSON::Rewrite formatted = DevJSON::format(minified, 2, TextBound{roomy, roomy});
    ASSERT_TRUE(formatted.text);
    const QString file = TestHome::path() + QStringLiteral("/minified.json");
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write(minified.toUtf8()) == minified.size());
    }
    const JSONSpots spots;
    FocusedTestWindow front;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, window));
    const QRect frame = m_display.geometry(window);
    // How long the launcher's chord takes to bring its window right after `before`; the toolbox,
    // which the launcher puts away, is back with its editor clicked afterwards.
    const auto launcherAnswersMs = [&](const std::function<bool()> &before) {
        QElapsedTimer answering;
        const bool started = before();
        answering.start();
        const bool shown = started && XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"})
            && waitUntil([&] { return shownLauncher().has_value(); });
        const qint64 elapsed = shown ? answering.elapsed() : patienceMs;
        if (!XDisplay::postKeys({"down:Escape", "up:Escape"}) || !waitUntil([&] { return !shownLauncher(); }))
            return qint64(patienceMs);
        if (!shownWindow(toolboxSize) && (!XDisplay::postKeys(rightAltT()) || !waitUntil([&] { return shownWindow(toolboxSize).has_value(); })))
            return qint64(patienceMs);
        m_display.clickAt(frame.center());
        return elapsed;
    };
    const auto click = [&](QPoint spot) {
        return [this, spot] {
            m_display.clickAt(spot);
            return true;
        };
    };
    m_display.clickAt(frame.center());
    // The sanitised build's chord takes a while of its own, and a machine running the other
    // tests beside it adds more to every step: 0.3 s at rest, up to 0.9 s during the work, were
    // seen. A step may add a second: work held on the main thread takes many (Format held it 11 s).
    // Within 0.3 s in all is the release build's figure.
    const qint64 idle = launcherAnswersMs([] { return true; });
    constexpr qint64 allowance = 1000;
    {
        ClipboardOwner owner({QStringLiteral("UTF8_STRING=@") + file});
        ASSERT_TRUE(owner.owns());
        // The clipboard history reads every new offer as it comes: the paste follows that read.
        ASSERT_TRUE(owner.waitUntilServed(QStringLiteral("UTF8_STRING")));
        const qint64 pasting = launcherAnswersMs([] { return XDisplay::postKeys({"down:Control_L", "down:v", "up:v", "up:Control_L"}); });
        EXPECT_LT(pasting - idle, allowance) << "the chord took " << pasting << " ms during the paste, " << idle << " ms before";
    }

    const QStringList copyAll{"down:Control_L", "down:a", "up:a", "down:c", "up:c", "up:Control_L"};
    const auto copied = [&] { return XDisplay::postKeys(copyAll) ? ClipboardOwner::read() : std::nullopt; };
    // Each look copies megabytes through the sanitised app, which a loaded machine makes slow.
    const auto holds = [&](const QString &text) {
        return AppProcess::waitWhileWorking(m_first, [&] { return copied() == text.toUtf8(); }, 3 * patienceMs);
    };
    // The owner has gone: what is read now the editor copied.
    EXPECT_TRUE(holds(minified)) << "the paste did not go in whole";
    const qint64 formatting = launcherAnswersMs(click(frame.topLeft() + spots.format));
    EXPECT_LT(formatting - idle, allowance) << "the chord took " << formatting << " ms during Format, " << idle << " ms before";
    EXPECT_TRUE(holds(*formatted.text)) << "Format did not reach the editor";
    const qint64 minifying = launcherAnswersMs(click(frame.topLeft() + spots.minify));
    EXPECT_LT(minifying - idle, allowance) << "the chord took " << minifying << " ms during Minify, " << idle << " ms before";
    EXPECT_TRUE(holds(minified)) << "Minify did not reach the editor";
}

namespace {

// Where the QR tool's controls lie in the toolbox's card: the same view laid out here.
struct QRSpots {
    QPoint tab, text, save, readMode, choose, copyText;

    QRSpots()
    {
        test::devtools::ToolHarness harness;
        PanelPresentation presentation;
        DevToolsPanelView view(harness.services, presentation);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(440, 468);
        view.show();
        QCoreApplication::processEvents();
        const auto at = [&view](QWidget &widget) { return widget.mapTo(&view, widget.rect().center()); };
        tab = at(view.tabButton(DevToolsPanelView::Tab::qr));
        view.tabButton(DevToolsPanelView::Tab::qr).click();
        harness.scheduler.advance(1);
        QCoreApplication::processEvents();
        auto *qr = qobject_cast<QRToolView *>(view.toolView());
        qr->textField().setText(QStringLiteral("x"));
        QCoreApplication::processEvents();
        text = at(qr->textField());
        save = at(qr->savePill());
        readMode = at(qr->modeBar().chip(1));
        const std::optional<QImage> code = qr->code();
        qr->setDecodeMode(true);
        QCoreApplication::processEvents();
        choose = at(qr->choosePill());
        // Copy text stands where it stands once a code has been read.
        if (code) {
            QMimeData read;
            read.setImageData(*code);
            qr->drop(read);
            QCoreApplication::processEvents();
        }
        copyText = at(qr->copyTextPill());
    }
};

} // namespace

// The QR tool's Save PNG… and Choose image… open real, working dialogs: a typed path saves the
// code there, and the same path read back gives the text.
TEST_F(TavrixAppX11, TheQRToolSavesAndReadsThroughDialogsThatTakeATypedPath)
{
    FocusedTestWindow front;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, window));
    const QRSpots spots;
    const QPoint card = m_display.geometry(window).topLeft();
    m_display.clickAt(card + spots.tab);
    QTest::qWait(300);
    m_display.clickAt(card + spots.text);
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("hello-qr"))));
    QTest::qWait(300);
    const QString path = TestHome::path() + QStringLiteral("/qr-saved.png");
    const auto dialogShown = [&] {
        for (const unsigned long shown : m_display.windowsOfProcess(m_first.processId()))
            if (shown != window && m_display.isViewable(shown) && m_display.size(shown).width() > 300)
                return true;
        return false;
    };
    const auto typePathIntoDialog = [&] {
        ASSERT_TRUE(waitUntil(dialogShown)) << "no dialog came up";
        QTest::qWait(500);
        ASSERT_TRUE(XDisplay::postKeys(QStringList{"down:Control_L", "down:a", "up:a", "up:Control_L"} + typing(path)
                                       + QStringList{"down:Return", "up:Return"}));
        ASSERT_TRUE(waitUntil([&] { return !dialogShown(); })) << "the dialog stayed up";
    };

    m_display.clickAt(card + spots.save);
    ASSERT_NO_FATAL_FAILURE(typePathIntoDialog());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; })) << "nothing was saved at the typed path";
    EXPECT_FALSE(QImage(path).isNull());

    m_display.clickAt(card + spots.readMode);
    QTest::qWait(300);
    m_display.clickAt(card + spots.choose);
    ASSERT_NO_FATAL_FAILURE(typePathIntoDialog());
    QTest::qWait(500);
    m_display.clickAt(card + spots.copyText);
    EXPECT_TRUE(waitUntil([&] { return ClipboardOwner::read() == QByteArray("hello-qr"); }))
        << "the code read back is " << ClipboardOwner::read().value_or("nothing").toStdString();
}

TEST_F(TavrixAppX11, TheToolboxEyedropperCoversTheScreenAndEscapeLeavesTheToolboxOpen)
{
    FocusedTestWindow front;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, window));

    // The colour tab (the fifth label of the tab bar), then the eyedropper at the end of its input row.
    const QRect frame = m_display.geometry(window);
    m_display.clickAt(frame.topLeft() + QPoint(254, 51));
    QTest::qWait(300);
    m_display.clickAt(frame.topLeft() + QPoint(440 - 14 - 15, 80 + 14 + 18));
    const QRect screen(0, 0, 1440, 900);
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "the eyedropper put up no overlay";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen); })) << "Escape left the overlay up";
    QTest::qWait(500);
    EXPECT_TRUE(shownWindow(toolboxSize).has_value()) << "the sampler's Escape closed the toolbox";
}

// The weather with one saved place, its forecast service on a loopback host the application
// does not trust, and no system bus to ask for the device's position.
class TavrixAppWeatherX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        platform::Preferences preferences(platform::Preferences::defaultPath());
        WeatherSettings(preferences).setPlaces({{QStringLiteral("Oslo"), 59.9139, 10.7522}});
        const QUrl origin = m_weatherHost.url(QStringLiteral("/"));
        m_extraEnvironment = {
            {QStringLiteral("TAVRIX_WEATHER_BASE"), origin.scheme() + QStringLiteral("://") + origin.authority()},
            {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_runtime.path() + QStringLiteral("/no-system-bus")},
        };
        TavrixAppX11::SetUp();
    }

    // The panel's pixels once two grabs a quarter second apart agree.
    QImage settledImage(unsigned long window) const
    {
        QImage previous;
        QImage current;
        waitUntil([&] {
            current = m_display.image(window);
            const bool same = !current.isNull() && current == previous;
            previous = current;
            if (!same)
                QTest::qWait(250);
            return same;
        });
        return current;
    }

    tavrix::test::LoopbackHttpsServer m_weatherHost{[](const tavrix::test::LoopbackHttpsServer::Request &) {
        return tavrix::test::LoopbackHttpsServer::response(200, "{}");
    }};
};

TEST_F(TavrixAppWeatherX11, RightAltWShowsTheWeatherPagesAndEscapeGivesTheFocusBack)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    const QSize panelSize(380, 640);
    ASSERT_TRUE(pressUntilTaken(front, "AD02", QStringLiteral("Alt_R"))) << "the application never took Right Alt+W";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Right Alt+W showed no weather panel";
    const unsigned long panel = *shownWindow(panelSize);
    Snapshot::keep(settledImage(panel), QStringLiteral("x11-weather-location-refused"));

    ASSERT_TRUE(XDisplay::postKeys({"down:Right", "up:Right"}));
    EXPECT_TRUE(AppProcess::waitForLogLine("[weather] GET 127.0.0.1")) << "the saved place's request never left";
    EXPECT_TRUE(AppProcess::waitForLogLine("[weather] fetch failed: URLError 6")) << "the untrusted host was not refused";
    EXPECT_EQ(m_weatherHost.requestCount(), 0) << "nothing may be asked of a host whose certificate is not trusted";
    Snapshot::keep(settledImage(panel), QStringLiteral("x11-weather-failure"));

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Escape left the weather panel on screen";
    EXPECT_TRUE(front.keyboardIsBack());
}

TEST_F(TavrixAppX11, AltPConvertsAPastedPhotoIntoDownloadsAndRevealsIt)
{
    FocusedTestWindow front;
    QDBusConnection service = m_bus.connect();
    FakeFileManager fileManager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // Stored 1200 × 800 and turned by its orientation, with a position and a red block in the
    // corner a viewer sees top-left.
    const QString photo = TestHome::path() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(ImageFixtures::write(photo, ImageFixtures::jpeg(ImageFixtures::withCameraMetadata(ImageFixtures::cornerPhoto(1200, 800, 6)))));
    ASSERT_TRUE(waitForHotkeys());

    // The card alone: without a compositing manager the window has no shadow margin.
    const QSize panelSize = ScaledPanelChrome::windowSize(ImageToolsPanelController::baseSize, 1.0, false);
    ASSERT_TRUE(pressUntilTaken(front, "AD10")) << "the application never took Alt+P";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Alt+P showed no image tools";
    EXPECT_TRUE(AppProcess::waitForLogLine("[imgtools] panel show"));
    const std::optional<QPoint> resting = restingCardOrigin(*shownWindow(panelSize));
    ASSERT_TRUE(resting) << "the image tools' card never came to rest";
    const QPoint card = *resting;

    ClipboardOwner copied({QStringLiteral("text/uri-list=") + QString::fromUtf8(QUrl::fromLocalFile(photo).toEncoded())});
    ASSERT_TRUE(copied.owns());
    m_display.clickAt(card + imageToolsPastePill);
    QImage image;
    ASSERT_TRUE(waitUntil([&] {
        image = m_display.image(*shownWindow(panelSize));
        const QColor thumbnail = image.pixelColor(imageToolsThumbnail);
        return thumbnail.red() > 100 && thumbnail.green() > 100;
    })) << "the pasted photo did not load";
    Snapshot::keep(image, QStringLiteral("imgtools-loaded-x11"));

    m_display.clickAt(card + imageToolsExportPill);
    const QString written = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(written); })) << "no photo.jpg in Downloads";
    EXPECT_EQ(tavrix::test::modeOf(written), 0600u);
    ImageTools::start();
    const vips::VImage exported = ImageFixtures::decode(fileContents(written));
    EXPECT_EQ(exported.width(), 800);
    EXPECT_EQ(exported.height(), 1200);
    EXPECT_TRUE(ImageFixtures::isRedAt(exported, 20, 20));
    EXPECT_EQ(exported.get_typeof("exif-ifd3-GPSLatitude"), 0u);
    const QString orientation = ImageFixtures::field(exported, "exif-ifd0-Orientation");
    EXPECT_TRUE(orientation.isEmpty() || orientation.startsWith(QLatin1Char('1'))) << orientation.toStdString();

    m_display.clickAt(card + imageToolsRevealButton);
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(written).toEncoded());
    EXPECT_TRUE(waitUntil([&] { return fileManager.calls.contains(QStringLiteral("items ") + uri); })) << fileManager.calls.join('\n').toStdString();

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Escape left the image tools on screen";
    EXPECT_TRUE(front.keyboardIsBack());
}

namespace {

// The application's runtime folder on a filesystem with no block left, as on a full disk.
class TavrixAppFullRuntimeX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        m_first.setChildProcessModifier(test::FullFilesystem::over(m_runtime.path()));
        TavrixAppX11::SetUp();
    }
};

} // namespace

// libvips' vector code would be mapped through a file in the full runtime folder, whose first
// write faults: the image tools load and export a photo all the same, and the application lives.
TEST_F(TavrixAppFullRuntimeX11, TheImageToolsLoadAndExportAPhotoWhenTheRuntimeFolderIsFull)
{
    FocusedTestWindow front;
    const QString photo = TestHome::path() + QStringLiteral("/full.jpg");
    ASSERT_TRUE(ImageFixtures::write(photo, ImageFixtures::jpeg(ImageFixtures::cornerPhoto(1200, 800, 1))));
    ASSERT_TRUE(waitForHotkeys()) << "the application did not start in its namespace";

    const QSize panelSize = ScaledPanelChrome::windowSize(ImageToolsPanelController::baseSize, 1.0, false);
    ASSERT_TRUE(pressUntilTaken(front, "AD10")) << "the application never took Alt+P";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Alt+P showed no image tools";
    const std::optional<QPoint> resting = restingCardOrigin(*shownWindow(panelSize));
    ASSERT_TRUE(resting) << "the image tools' card never came to rest";
    const QPoint card = *resting;

    ClipboardOwner copied({QStringLiteral("text/uri-list=") + QString::fromUtf8(QUrl::fromLocalFile(photo).toEncoded())});
    ASSERT_TRUE(copied.owns());
    m_display.clickAt(card + imageToolsPastePill);
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = shownWindow(panelSize);
        return shown && m_display.image(*shown).pixelColor(imageToolsThumbnail).red() > 100;
    })) << "the pasted photo did not load";

    m_display.clickAt(card + imageToolsExportPill);
    const QString written = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/full.jpg");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(written); })) << "no full.jpg in Downloads";
    const vips::VImage exported = ImageFixtures::decode(fileContents(written));
    EXPECT_EQ(exported.width(), 1200);
    EXPECT_TRUE(ImageFixtures::isRedAt(exported, 20, 20));
    EXPECT_EQ(m_first.state(), QProcess::Running);
}
