#include "DAVev/Core/AppLanguage.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/RawEnum.h"
#include "DAVev/ImageTools/ImageToolsControls.h"
#include "DAVev/ImageTools/ImageToolsPanelState.h"
#include "DAVev/ImageTools/ImageToolsPanelView.h"
#include "DAVev/Panel/PanelText.h"
#include "Platform/Runtime/SerialQueue.h"
#include "tests/ImageTools/ImageFixtures.h"
#include "tests/Support/FakeImageToolsFileChooser.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using imagetools::Pill;
using imagetools::Segmented;
using imagetools::SwitchToggle;

namespace {

// The view over a state whose encoder answers `encodedSize` bytes, with fakes around them.
struct PanelViewParts {
    explicit PanelViewParts(qsizetype encodedSize = 250000)
        : state({scheduler, worker, pasteboard, [encodedSize](const SourceImage &, const ImageSettings &) {
                     return std::optional<QByteArray>(QByteArray(encodedSize, 'x'));
                 }})
        , view({state, chooser, workspace, [this] { ++raises; }, scheduler, [] { return false; },
                [this](const QString &text, const QString &symbol) { toasts << text + QLatin1Char('|') + symbol; }})
    {
    }

    test::ManualScheduler scheduler;
    test::FakePasteboard pasteboard;
    test::FakeWorkspace workspace;
    test::FakeImageToolsFileChooser chooser;
    platform::SerialQueue worker{QStringLiteral("me.melnor.tavrix.imgtools"), scheduler, platform::SerialQueue::Mode::synchronous};
    ImageToolsPanelState state;
    ImageToolsPanelView view;
    int raises = 0;
    QStringList toasts;
};

class ImageToolsPanelViewTest : public ::testing::Test, protected PanelViewParts {
protected:
    QString plain(const QLabel &label) const
    {
        QTextDocument document;
        document.setHtml(label.text());
        return document.toPlainText();
    }

    void settle() { scheduler.advance(ImageToolsPanelState::estimateDelay); }
};

} // namespace

TEST_F(ImageToolsPanelViewTest, ThePreviewLineShowsTheTargetSizeOnlyWhenItDiffers)
{
    state.commit({test::ImageFixtures::memorySource(QStringLiteral("big.jpg"), 2500000, 4000, 3000)}, std::nullopt);
    ImageSettings settings = state.settings();
    settings.mode = ResizeMode::longest;
    state.setSettings(settings);
    EXPECT_EQ(plain(view.detailsLine()), QStringLiteral("4000 × 3000 → 1920 × 1440 · 2.4 MB"));
    settings.mode = ResizeMode::original;
    state.setSettings(settings);
    EXPECT_EQ(plain(view.detailsLine()), QStringLiteral("4000 × 3000 · 2.4 MB"));
}

TEST_F(ImageToolsPanelViewTest, NumberFieldsKeepOnlyDigits)
{
    const std::vector<std::pair<QString, qint64>> cases{{"12a3", 123}, {"1234567", 123456}, {"", 0}, {"-5", 5}, {"x", 0}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(ImageToolsPanelView::digitsOf(text), value) << text.toStdString();

    state.commit({test::ImageFixtures::memorySource(QStringLiteral("a.png"), 1000, 4000, 3000)}, std::nullopt);
    view.modes().setSelected(2);
    QTest::mouseClick(&view.modes(), Qt::LeftButton, {}, view.modes().segmentRect(2).center());
    ASSERT_EQ(state.settings().mode, ResizeMode::longest);
    view.longestField().clear();
    QTest::keyClicks(&view.longestField(), QStringLiteral("12a3"));
    EXPECT_EQ(state.settings().longest, 123);
    EXPECT_EQ(view.longestField().text(), QStringLiteral("123"));
}

TEST_F(ImageToolsPanelViewTest, TheEstimateShowsTheSaving)
{
    state.commit({test::ImageFixtures::memorySource(QStringLiteral("a.jpg"), 1000000, 400, 300)}, std::nullopt);
    settle();
    EXPECT_EQ(plain(view.estimateLine()), QStringLiteral("1.0 MB → ≈ 244 KB −75%"));
}

TEST_F(ImageToolsPanelViewTest, TheFormatDecidesTheQualityRowAndTheExportCountsUp)
{
    QList<SourceImage> sources;
    for (int i = 0; i < 5; ++i)
        sources << test::ImageFixtures::memorySource(QStringLiteral("p%1.png").arg(i), 100, 10, 10);
    state.commit(sources, std::nullopt);
    QTest::mouseClick(&view.formats(), Qt::LeftButton, {}, view.formats().segmentRect(0).center());
    EXPECT_EQ(state.settings().format, ImgFormat::png);
    EXPECT_EQ(view.exportPill().title(), QStringLiteral("Export 5 to Downloads"));
    EXPECT_FALSE(view.copyPill().isVisibleTo(&view));

    state.exportAll();
    EXPECT_EQ(view.exportCounter().text(), QStringLiteral("0 / 5"));
    EXPECT_TRUE(view.cancelPill().isVisibleTo(&view));
    scheduler.runPending();
    EXPECT_EQ(view.exportCounter().text(), QStringLiteral("5 / 5"));
    EXPECT_TRUE(view.exportPill().isVisibleTo(&view));
    EXPECT_EQ(view.confirmation().text(), QStringLiteral("5 exported"));
    QTest::mouseClick(&view.revealButton(), Qt::LeftButton);
    EXPECT_EQ(workspace.journal.value(0), QStringLiteral("reveal ") + *state.exportedURL());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ImageToolsPanelViewTest, ShowInFolderWithoutAFileManagerSaysSoInAToast)
{
    state.commit({test::ImageFixtures::memorySource(QStringLiteral("p.png"), 100, 10, 10)}, std::nullopt);
    state.exportAll();
    scheduler.runPending();
    ASSERT_TRUE(view.revealButton().isVisibleTo(&view));
    workspace.fileManagerError = QStringLiteral("org.freedesktop.FileManager1 was not provided by any .service files");
    QTest::mouseClick(&view.revealButton(), Qt::LeftButton);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("The file manager could not be opened. Check that one is installed.|exclamationmark.triangle.fill")});
}

TEST_F(ImageToolsPanelViewTest, TheStripMakesOnlyTheCellsItShowsAndRemovesByIndex)
{
    QList<SourceImage> sources;
    for (int i = 0; i < 40; ++i)
        sources << test::ImageFixtures::memorySource(QStringLiteral("s%1.png").arg(i), 100 + i, 10, 10);
    state.commit(sources, std::nullopt);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_LE(view.stripCells().size(), 8);
    EXPECT_GE(view.stripCells().size(), 6);

    auto *cell = static_cast<imagetools::ThumbCell *>(view.stripCells().at(1));
    EXPECT_EQ(cell->childAt(cell->removeRect().center()), nullptr) << "no remove button before the pointer comes";
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(cell, &enter);
    QWidget *removeButton = cell->childAt(cell->removeRect().center());
    ASSERT_NE(removeButton, nullptr);
    QTest::mouseClick(removeButton, Qt::LeftButton, {}, removeButton->rect().center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(state.sources().size(), 39);
    EXPECT_EQ(state.sources()[1].displayName, QStringLiteral("s2.png"));
    EXPECT_LE(view.stripCells().size(), 8);
}

TEST_F(ImageToolsPanelViewTest, DropsComeAsMimeData)
{
    const auto drop = [this](QMimeData &data) {
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &enter);
        EXPECT_TRUE(view.dropTargeted());
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &event);
        scheduler.runPending();
    };
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://example.com/cat.jpg"))});
    drop(link);
    EXPECT_EQ(raises, 1);
    EXPECT_FALSE(view.dropTargeted());
    EXPECT_TRUE(state.loadHint());

    const QString folder = QDir(test::TestHome::path()).filePath(QStringLiteral("Album"));
    QDir().mkpath(folder);
    const QByteArray jpeg = test::ImageFixtures::jpeg(test::ImageFixtures::cornerPhoto(40, 30, 1));
    ASSERT_TRUE(test::ImageFixtures::write(folder + QStringLiteral("/inside.jpg"), jpeg));
    const QString loose = QDir(test::TestHome::path()).filePath(QStringLiteral("loose.jpg"));
    ASSERT_TRUE(test::ImageFixtures::write(loose, jpeg));
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(loose)});
    drop(mixed);
    ASSERT_EQ(state.sources().size(), 2);
    EXPECT_EQ(state.sources()[0].displayName, QStringLiteral("loose.jpg"));
    EXPECT_EQ(state.sources()[1].displayName, QStringLiteral("inside.jpg"));
}

// The notice of files left out is read whole where it shows, in the empty state when nothing
// loaded and above the export area when something did: wrapped inside the card, never cut.
TEST_F(ImageToolsPanelViewTest, TheNoticeOfFilesLeftOutShowsWholeInsideTheCard)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    const QDir home(test::TestHome::path());
    ASSERT_TRUE(home.mkpath(QStringLiteral("Notes")));
    QList<QUrl> texts;
    for (int i = 0; i < 7; ++i) {
        const QString path = home.filePath(QStringLiteral("Notes/a rather long name for notes kept here, number %1.txt").arg(i));
        ASSERT_TRUE(test::ImageFixtures::write(path, "just words"));
        texts << QUrl::fromLocalFile(path);
    }
    const auto readWhole = [this](const QLabel &label) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(label.isVisibleTo(&view));
        EXPECT_EQ(label.text(), state.failureHint().value_or(QString()));
        const QRect placed(label.mapTo(&view, QPoint()), label.size());
        EXPECT_TRUE(view.rect().contains(placed)) << "cut at the card's edge";
        EXPECT_LE(label.heightForWidth(label.width()), label.height()) << "lines cut off";
    };
    state.handleDrop(texts, {});
    scheduler.runPending();
    ASSERT_TRUE(state.sources().isEmpty());
    ASSERT_TRUE(state.failureHint());
    {
        SCOPED_TRACE("nothing loaded");
        readWhole(view.emptyHint());
    }
    scheduler.advance(10 * ImageToolsPanelState::hintSeconds);
    EXPECT_EQ(view.emptyHint().text(), *state.failureHint()) << "gone before it was read";

    const QString photo = home.filePath(QStringLiteral("kept.jpg"));
    ASSERT_TRUE(test::ImageFixtures::write(photo, test::ImageFixtures::jpeg(test::ImageFixtures::cornerPhoto(40, 30, 1))));
    state.handleDrop(texts.mid(0, 3) << QUrl::fromLocalFile(photo), {});
    scheduler.runPending();
    settle();
    ASSERT_EQ(state.sources().size(), 1);
    SCOPED_TRACE("one loaded");
    readWhole(view.loadedHint());

    // Back to the one line of the batch hint, not the height the notice needed.
    state.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.emptyHint().text(), L10n::string(QStringLiteral("imgtools.batchHint")));
    EXPECT_LT(view.emptyHint().height(), 2 * view.emptyHint().fontMetrics().height());
}

TEST(ImageToolsControls, AClickSelectsTheSegmentItLandedOnEvenWhenTheRowShrinksAtOnce)
{
    // As in the Size row: choosing a mode shows its number field, which narrows the row
    // before the click has been handled to its end.
    struct Case {
        int width;
        int narrowed;
        int clickedIndex;
        double along; // where in the clicked segment, 0 to 1
    };
    for (const Case &c : {Case{412, 330, 2, 0.75}, Case{412, 344, 1, 0.9}, Case{282, 330, 2, 0.5}, Case{282, 412, 0, 0.9}}) {
        QList<int> selected;
        Segmented *row = nullptr;
        Segmented segments({"Original", "Percent", "Longest", "Box"}, true, [&](int index) {
            selected << index;
            row->resize(c.narrowed, row->height());
        });
        row = &segments;
        segments.resize(c.width, 30);
        const QRect clicked = segments.segmentRect(c.clickedIndex);
        QTest::mouseClick(&segments, Qt::LeftButton, {}, QPoint(clicked.left() + int(clicked.width() * c.along), clicked.center().y()));
        EXPECT_EQ(selected, QList<int>{c.clickedIndex}) << "from " << c.width << " to " << c.narrowed << " wide";
    }
}

TEST(ImageToolsControls, SegmentsPillsAndSwitch)
{
    QList<int> selected;
    Segmented segments({"A", "B", "C"}, false, [&](int index) { selected << index; });
    segments.resize(300, 30);
    segments.setSelected(1);
    QTest::mouseClick(&segments, Qt::LeftButton, {}, segments.segmentRect(1).center());
    QTest::mouseClick(&segments, Qt::LeftButton, {}, segments.segmentRect(0).topLeft() + QPoint(1, 1));
    segments.setSelected(3);
    QTest::mouseClick(&segments, Qt::LeftButton, {}, segments.segmentRect(2).center());
    EXPECT_EQ(selected, (QList<int>{1, 0, 2}));

    int clicks = 0;
    test::ManualScheduler clock;
    Pill pill(QStringLiteral("Export"), true, false, [&] { ++clicks; }, {clock, [] { return false; }});
    const QFontMetricsF metrics(PanelText::font(12.5, QFont::Medium));
    EXPECT_EQ(pill.sizeHint().width(), int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Export")))) + 32);
    pill.resize(pill.sizeHint());
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&pill, &enter);
    clock.advance(Pill::hoverSeconds / 2);
    EXPECT_GT(pill.hoverLevel(), 0.5) << "the hover eases out";
    EXPECT_LT(pill.hoverLevel(), 1.0);
    clock.advance(Pill::hoverSeconds);
    EXPECT_EQ(pill.hoverLevel(), 1.0);

    int toggles = 0;
    test::ManualScheduler scheduler;
    bool reduceMotion = false;
    SwitchToggle toggle({scheduler, [&] { return reduceMotion; }}, [&] { ++toggles; });
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(toggle.isOn()) << "the caller kept its value";
    toggle.setOn(true);
    scheduler.advance(SwitchToggle::slideSeconds / 2);
    EXPECT_GT(toggle.knobPosition(), 0.5) << "eased out: past half way at half the time";
    EXPECT_LT(toggle.knobPosition(), 1.0);
    scheduler.advance(SwitchToggle::slideSeconds);
    EXPECT_EQ(toggle.knobPosition(), 1.0);
    reduceMotion = true;
    toggle.setOn(false);
    EXPECT_EQ(toggle.knobPosition(), 0.0) << "still under reduced motion";
}

TEST(ImageToolsControls, TheirLookOnDecisivePixels)
{
    // Each grabbed over black, as the dark glass shows them.
    QPalette dark;
    dark.setColor(QPalette::Window, Qt::black);
    Segmented segments({"A", "B", "C"}, true, [](int) {});
    segments.setPalette(dark);
    segments.resize(300, 28);
    segments.setSelected(1);
    const QImage row = segments.grab().toImage();
    const QPoint selectedCorner = segments.segmentRect(1).topLeft() + QPoint(4, 4);
    const QPoint otherCorner = segments.segmentRect(0).topLeft() + QPoint(4, 4);
    EXPECT_GT(row.pixelColor(selectedCorner).red(), 200) << "the selected segment's white";
    EXPECT_LT(row.pixelColor(otherCorner).red(), 30) << "the row's faint fill";
    segments.setSelected(3);
    EXPECT_LT(segments.grab().toImage().pixelColor(selectedCorner).red(), 30) << "out of range selects none";

    test::ManualScheduler scheduler;
    SwitchToggle toggle({scheduler, [] { return true; }}, [] {});
    toggle.setPalette(dark);
    toggle.setOn(true);
    const QImage on = toggle.grab().toImage();
    EXPECT_EQ(on.pixelColor(6, 11).blue(), 255) << "the accent track";
    EXPECT_EQ(on.pixelColor(27, 11), QColor(Qt::white)) << "the knob at the trailing end";
    toggle.setOn(false);
    EXPECT_EQ(toggle.grab().toImage().pixelColor(11, 11), QColor(Qt::white)) << "the knob at the leading end";

    Pill pill(QStringLiteral("Go"), false, true, [] {}, {scheduler, [] { return true; }});
    pill.setPalette(dark);
    pill.resize(200, 34);
    const QColor fill = pill.grab().toImage().pixelColor(4, 17);
    EXPECT_GT(fill.red(), 8) << "a plain pill's faint fill";
    EXPECT_LT(fill.red(), 30);
}

// The label shows the slider's own integer: 29 reads 29 %, not the 28 of 0.29 × 100 cut short.
TEST_F(ImageToolsPanelViewTest, TheQualityLabelShowsTheSlidersValue)
{
    state.commit({test::ImageFixtures::memorySource(QStringLiteral("photo.jpg"), 250000, 400, 300)}, std::nullopt);
    auto *slider = view.findChild<QSlider *>();
    ASSERT_TRUE(slider);
    slider->setValue(50);
    QLabel *shown = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("50%"))
            shown = label;
    ASSERT_TRUE(shown);
    for (const int value : {29, 57, 58, 100, 10}) {
        slider->setValue(value);
        EXPECT_EQ(shown->text(), QString::number(value) + QLatin1Char('%'));
    }
}

// With its number fields beside it the size row is narrow: a label wider than its share of the
// row keeps its own width rather than lose its ends.
TEST(ImageToolsPanelViewLanguages, EverySizeLabelIsWholeInEveryLanguage)
{
    for (const AppLanguage language : AppLanguages::allCases()) {
        if (language == AppLanguage::system)
            continue;
        const QString code = AppLanguages::rawValue(language);
        SCOPED_TRACE(code.toStdString());
        const test::ChosenLanguage chosen(code);
        PanelViewParts parts;
        parts.view.show();
        parts.state.commit({test::ImageFixtures::memorySource(QStringLiteral("a.png"), 1000, 4000, 3000)}, std::nullopt);
        for (const ResizeMode mode : allCases<ResizeMode>()) {
            ImageSettings settings = parts.state.settings();
            settings.mode = mode;
            parts.state.setSettings(settings);
            QCoreApplication::sendPostedEvents();
            parts.view.layout()->activate();
            const Segmented &modes = parts.view.modes();
            ASSERT_GT(modes.width(), 0);
            EXPECT_TRUE(modes.parentWidget()->rect().contains(modes.geometry())) << "the row reaches out of the panel";
            for (int index = 0; index < modes.items().size(); ++index) {
                const QFontMetricsF metrics(modes.labelFont(index == modes.selected()));
                EXPECT_LE(metrics.horizontalAdvance(modes.items()[index]), modes.segmentRect(index).width())
                    << modes.items()[index].toStdString() << " with mode " << int(mode);
            }
            if (mode == ResizeMode::dimensions)
                test::Snapshot::onDark(parts.view, QStringLiteral("ImageToolsPanelView-size-") + code);
        }
    }
}
