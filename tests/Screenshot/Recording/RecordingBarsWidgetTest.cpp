#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SegmentChip.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Screenshot/Recording/AudioToggle.h"
#include "DAVev/Screenshot/Recording/CountdownCycler.h"
#include "DAVev/Screenshot/Recording/LevelMeter.h"
#include "DAVev/Screenshot/Recording/RecordControlBar.h"
#include "DAVev/Screenshot/Recording/RecordStartBar.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

QString key(const char *name)
{
    return L10n::string(QString::fromLatin1(name));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct StartBarIntents {
    QStringList said;
    RecordStartBar::Callbacks callbacks()
    {
        const auto flag = [this](const char *name) {
            return [this, name](bool on) { said << QString::fromLatin1(name) + (on ? QStringLiteral("=on") : QStringLiteral("=off")); };
        };
        return {.onSystemAudio = flag("system"),
                .onMicAudio = flag("mic"),
                .onSeparateAudioTracks = flag("separate"),
                .onCamera = flag("camera"),
                .onClickEffects = flag("clickfx"),
                .onCycleCountdown = [this] { said << QStringLiteral("cycle"); },
                .onFileType =
                    [this](platform::MediaFileType type) {
                        said << (type == platform::MediaFileType::mp4 ? QStringLiteral("mp4") : QStringLiteral("mov"));
                    },
                .onFps = [this](int fps) { said << QStringLiteral("fps=%1").arg(fps); },
                .onStart = [this] { said << QStringLiteral("start"); },
                .onCancel = [this] { said << QStringLiteral("cancel"); }};
    }
};

RecordStartBar::State everythingOn()
{
    return {.systemAudio = true, .micAudio = true, .separateAudioTracks = true, .camera = true, .clickEffects = true};
}

} // namespace

TEST(RecordStartBarTest, TwelveItemsInOneRowOnTheCapsule)
{
    ManualScheduler scheduler;
    StartBarIntents intents;
    RecordStartBar bar(everythingOn(), intents.callbacks(), scheduler);
    const QList<QWidget *> items = bar.items();
    const QList<QRect> places = bar.places();
    ASSERT_EQ(items.size(), 12);
    ASSERT_EQ(places.size(), 12);
    EXPECT_EQ(items[0], &bar.systemToggle());
    EXPECT_EQ(items[1], &bar.micToggle());
    EXPECT_EQ(items[2], &bar.separateToggle());
    EXPECT_EQ(items[3], &bar.cameraToggle());
    EXPECT_EQ(items[4], &bar.clickEffectsToggle());
    EXPECT_EQ(items[5], &bar.countdown());
    EXPECT_EQ(items[7], &bar.formatPicker());
    EXPECT_EQ(items[8], &bar.fpsPicker());
    EXPECT_EQ(items[10], &bar.cancelButton());
    EXPECT_EQ(items[11], &bar.startButton());
    EXPECT_EQ(places[6].size(), QSize(1, 20));
    EXPECT_EQ(places[9].size(), QSize(1, 20));

    EXPECT_EQ(bar.size(), bar.sizeHint());
    EXPECT_EQ(places.front().x(), 14);
    EXPECT_EQ(places.back().right() + 1, bar.width() - 14);
    int tallest = 0;
    for (int i = 0; i < places.size(); ++i) {
        tallest = std::max(tallest, places[i].height());
        if (i > 0) {
            EXPECT_EQ(places[i].x() - (places[i - 1].right() + 1), 12) << i;
        }
        EXPECT_NEAR(places[i].top() + places[i].height() / 2.0, bar.height() / 2.0, 0.5) << "centred vertically: " << i;
    }
    EXPECT_EQ(bar.height(), tallest + 20);

    const QImage drawn = Snapshot::onDark(bar, QStringLiteral("record-start-bar"));
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "a capsule's corner is clear";
    EXPECT_EQ(qAlpha(drawn.pixel(drawn.width() - 1, drawn.height() - 1)), 0);
    EXPECT_GT(qAlpha(drawn.pixel(places[6].x() + 6, 3)), 200) << "the dark fill";
}

TEST(RecordStartBarTest, ChipsCarryTheirTitlesAndIcons)
{
    ManualScheduler scheduler;
    StartBarIntents intents;
    RecordStartBar::State state = everythingOn();
    RecordStartBar on(state, intents.callbacks(), scheduler);
    RecordStartBar off({}, intents.callbacks(), scheduler);
    struct Case {
        AudioToggle &(RecordStartBar::*chip)() const;
        const char *title;
        const char *onIcon;
        const char *offIcon;
    };
    const Case cases[] = {
        {&RecordStartBar::systemToggle, "record.audio.system", "speaker.wave.2.fill", "speaker.slash.fill"},
        {&RecordStartBar::micToggle, "record.audio.mic", "mic.fill", "mic.slash.fill"},
        {&RecordStartBar::separateToggle, "record.audio.separate", "arrow.triangle.branch", "arrow.triangle.merge"},
        {&RecordStartBar::cameraToggle, "record.camera", "video.fill", "video.slash.fill"},
        {&RecordStartBar::clickEffectsToggle, "record.clickfx", "cursorarrow.rays", "cursorarrow.rays"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ((on.*c.chip)().face().title, key(c.title));
        EXPECT_EQ((on.*c.chip)().face().symbol, QString::fromLatin1(c.onIcon));
        EXPECT_EQ((off.*c.chip)().face().symbol, QString::fromLatin1(c.offIcon));
        EXPECT_EQ((on.*c.chip)().face().font, PanelText::font(12, QFont::Medium));
    }
    EXPECT_EQ(on.countdown().face().symbol, "timer");
    EXPECT_EQ(on.cancelButton().accessibleName(), key("common.cancel"));
    EXPECT_EQ(on.startButton().accessibleName(), key("record.start"));
    EXPECT_EQ(on.formatPicker().chip(0).text(), "MOV");
    EXPECT_EQ(on.formatPicker().chip(1).text(), "MP4");
    EXPECT_EQ(on.fpsPicker().chip(0).text(), "30");
    EXPECT_EQ(on.fpsPicker().chip(1).text(), "60");
}

TEST(RecordStartBarTest, EachControlReportsItsIntentAndChangesNothing)
{
    ManualScheduler scheduler;
    StartBarIntents intents;
    const RecordStartBar::State state{.systemAudio = true, .micAudio = false, .countdownSeconds = 3, .fps = 30};
    RecordStartBar bar(state, intents.callbacks(), scheduler);
    bar.systemToggle().click();
    bar.micToggle().click();
    bar.separateToggle().click(); // disabled: the microphone is off
    bar.cameraToggle().click();
    bar.clickEffectsToggle().click();
    bar.countdown().click();
    bar.formatPicker().chip(1).click();
    bar.formatPicker().chip(0).click(); // already selected
    bar.fpsPicker().chip(1).click();
    bar.cancelButton().click();
    bar.startButton().click();
    EXPECT_EQ(intents.said, (QStringList{"system=off", "mic=on", "camera=on", "clickfx=on", "cycle", "mp4", "fps=60", "cancel", "start"}));
    EXPECT_EQ(bar.state(), state);
    EXPECT_TRUE(bar.systemToggle().state().isOn);
    EXPECT_EQ(bar.formatPicker().selected(), 0);
    EXPECT_EQ(bar.fpsPicker().selected(), 0);
}

TEST(RecordStartBarTest, SeparateTracksNeedBothSources)
{
    struct Case {
        bool system;
        bool mic;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.system << c.mic);
        ManualScheduler scheduler;
        StartBarIntents intents;
        RecordStartBar bar({.systemAudio = c.system, .micAudio = c.mic, .separateAudioTracks = true}, intents.callbacks(), scheduler);
        AudioToggle &separate = bar.separateToggle();
        const bool both = c.system && c.mic;
        EXPECT_EQ(separate.state().disabled, !both);
        EXPECT_EQ(separate.toolTip(), key(both ? "record.audio.separate.hint" : "record.audio.separate.needBoth"));
        EXPECT_EQ(separate.face().symbol, both ? "arrow.triangle.branch" : "arrow.triangle.merge");
        EXPECT_DOUBLE_EQ(separate.face().opacity, both ? 1.0 : 0.45);
        separate.click();
        EXPECT_EQ(intents.said, both ? QStringList{"separate=off"} : QStringList{});
        EXPECT_EQ(bar.cameraToggle().toolTip(), key("record.camera")) << "the other chips' tooltip is their title";
    }
}

TEST(AudioToggleTest, DrawsTheLevelItIsGiven)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool isOn;
        bool disabled;
        double level;
        double shown; // L
        double opacity;
        const char *icon;
    };
    const Case cases[] = {
        {true, false, 0.0, 0.0, 1.0, "mic.fill"},      {true, false, 0.5, 0.5, 1.0, "mic.fill"},
        {true, false, 1.7, 1.0, 1.0, "mic.fill"},      {true, false, -0.2, 0.0, 1.0, "mic.fill"},
        {true, false, nan, 0.0, 1.0, "mic.fill"},      {false, false, 0.9, 0.0, 1.0, "mic.slash.fill"},
        {true, true, 0.9, 0.0, 0.45, "mic.slash.fill"}, {false, true, 0.9, 0.0, 0.45, "mic.slash.fill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.isOn << c.disabled << c.level);
        ManualScheduler scheduler;
        int toggled = 0;
        AudioToggle chip(QStringLiteral("Microphone"), QStringLiteral("mic.fill"), QStringLiteral("mic.slash.fill"),
                         [&toggled](bool) { ++toggled; }, scheduler);
        chip.setState({.isOn = c.isOn, .level = 0, .disabled = c.disabled});
        chip.setState({.isOn = c.isOn, .level = float(c.level), .disabled = c.disabled});
        scheduler.advance(0.2);
        const RecordChipFace face = chip.face();
        const bool active = c.isOn && !c.disabled;
        EXPECT_DOUBLE_EQ(face.level, c.shown);
        EXPECT_NEAR(face.scale(), active ? 0.95 + 0.16 * c.shown : 1.0, 1e-9);
        EXPECT_NEAR(face.iconScale(), 1 + 0.18 * c.shown, 1e-9);
        EXPECT_NEAR(face.overlayOpacity(), 0.5 * c.shown, 1e-9);
        EXPECT_NEAR(face.borderWidth(), 1 + c.shown, 1e-9);
        EXPECT_NEAR(face.borderOpacity(), active ? 0.25 + 0.55 * c.shown : 0.18, 1e-9);
        EXPECT_NEAR(face.glowOpacity(), 0.9 * c.shown, 1e-9);
        EXPECT_NEAR(face.glowRadius(), 16 * c.shown, 1e-9);
        EXPECT_DOUBLE_EQ(face.opacity, c.opacity);
        EXPECT_EQ(face.symbol, QString::fromLatin1(c.icon));
        chip.click();
        EXPECT_EQ(toggled, c.disabled ? 0 : 1) << "a disabled chip ignores clicks";
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "a chip at rest schedules nothing";
    }
}

TEST(AudioToggleTest, EasesOnTheSchedulerOnlyWhileAValueMoves)
{
    ManualScheduler scheduler;
    AudioToggle chip(QStringLiteral("System Audio"), QStringLiteral("speaker.wave.2.fill"), QStringLiteral("speaker.slash.fill"),
                     [](bool) {}, scheduler);
    chip.setState({.isOn = true, .level = 0});
    EXPECT_DOUBLE_EQ(chip.face().active, 1.0) << "the first state is where it starts";
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    chip.setState({.isOn = true, .level = 1});
    scheduler.advance(0.05);
    EXPECT_GT(chip.face().level, 0.5);
    EXPECT_LT(chip.face().level, 1.0);
    scheduler.advance(0.04 + 1.0 / 60);
    EXPECT_DOUBLE_EQ(chip.face().level, 1.0) << "0.09 s on the level";
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // Eased values land on the frame after their duration.
    const double frame = 1.0 / 60;
    chip.setState({.isOn = false, .level = 1});
    scheduler.advance(0.1);
    EXPECT_GT(chip.face().active, 0.0);
    scheduler.advance(0.02 + frame);
    EXPECT_DOUBLE_EQ(chip.face().active, 0.0) << "0.12 s on the active state";
    chip.setState({.isOn = false, .level = 1, .disabled = true});
    scheduler.advance(0.1);
    EXPECT_GT(chip.face().opacity, 0.45);
    scheduler.advance(0.02 + frame);
    EXPECT_DOUBLE_EQ(chip.face().opacity, 0.45) << "0.12 s on the disabled state";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(AudioToggleTest, RepaintsOnlyWhenWhatItDrawsChanges)
{
    ManualScheduler scheduler;
    StartBarIntents intents;
    RecordStartBar::State state = everythingOn();
    state.systemLevel = 0.4f;
    RecordStartBar bar(state, intents.callbacks(), scheduler);
    bar.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    PaintCounter paints(bar.systemToggle());
    for (int i = 0; i < 100; ++i)
        bar.setState(state);
    QApplication::processEvents();
    EXPECT_EQ(paints.paints, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "steady values schedule nothing";

    state.systemLevel = 0.8f;
    bar.setState(state);
    scheduler.advance(0.2);
    QApplication::processEvents();
    EXPECT_GT(paints.paints, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(RecordStartBarTest, AGlowingChipIsDrawnLargerWithAHalo)
{
    ManualScheduler scheduler;
    StartBarIntents intents;
    RecordStartBar::State state = everythingOn();
    RecordStartBar bar(state, intents.callbacks(), scheduler);
    const QRect mic = bar.places()[1];
    const QImage quiet = Snapshot::onDark(bar, QStringLiteral("record-start-bar-quiet"));
    state.micLevel = 1;
    bar.setState(state);
    scheduler.advance(0.2);
    const QImage loud = Snapshot::onDark(bar, QStringLiteral("record-start-bar-loud"));
    // Beside the chip's place, its grown plate and its glow.
    const QPoint beside(mic.left() - 3, mic.center().y());
    EXPECT_LT(qAlpha(quiet.pixel(beside)) , 250);
    EXPECT_NE(quiet.pixel(beside), loud.pixel(beside));
    EXPECT_GT(qBlue(loud.pixel(beside)), qBlue(quiet.pixel(beside)));
}

TEST(CountdownCyclerTest, StepsThroughTheLengthsAndShowsThem)
{
    EXPECT_EQ(CountdownCycler::next(3), 5);
    EXPECT_EQ(CountdownCycler::next(5), 10);
    EXPECT_EQ(CountdownCycler::next(10), 0);
    EXPECT_EQ(CountdownCycler::next(0), 3);
    EXPECT_EQ(CountdownCycler::next(7), 3) << "a length not among the options";

    ManualScheduler scheduler;
    int seconds = 3;
    CountdownCycler chip([&] { seconds = CountdownCycler::next(seconds); }, scheduler);
    chip.setSeconds(seconds);
    EXPECT_EQ(chip.text(), "3s");
    EXPECT_EQ(chip.toolTip(), key("record.countdown"));
    QList<int> seen;
    for (int press = 0; press < 4; ++press) {
        chip.click();
        chip.setSeconds(seconds);
        seen << seconds;
        if (seconds == 10) {
            EXPECT_EQ(chip.text(), "10s");
        }
        if (seconds == 0) {
            EXPECT_EQ(chip.text(), key("record.countdown"));
            scheduler.advance(0.13);
            EXPECT_GT(chip.face().active, 0.0);
            scheduler.advance(0.02 + 1.0 / 60);
            EXPECT_DOUBLE_EQ(chip.face().active, 0.0) << "the neutral background after 0.15 s";
            EXPECT_EQ(chip.sizeHint(), RecordChipFace::layoutSize(key("record.countdown"), RecordChipFace::titleFont()).toSize());
        }
    }
    EXPECT_EQ(seen, (QList<int>{5, 10, 0, 3}));
    scheduler.advance(0.2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(RecordControlBarTest, ShowsTheLevelGroupOnlyForRecordedSources)
{
    struct Case {
        bool system;
        bool mic;
        int items;
    };
    for (const Case c : {Case{false, false, 6}, Case{false, true, 8}, Case{true, false, 8}, Case{true, true, 9}}) {
        SCOPED_TRACE(testing::Message() << c.system << c.mic);
        ManualScheduler scheduler;
        RecordControlBar bar({.elapsedText = QStringLiteral("00:07"), .systemAudio = c.system, .micAudio = c.mic}, {}, scheduler);
        const QList<QWidget *> items = bar.items();
        ASSERT_EQ(items.size(), c.items);
        EXPECT_EQ(items[0], &bar.dot());
        EXPECT_EQ(items[1], &bar.elapsed());
        int next = 3;
        if (c.system || c.mic) {
            EXPECT_EQ(bar.places()[2].size(), QSize(1, 20)) << "the group's divider";
            if (c.system) {
                EXPECT_EQ(items[next++], &bar.systemMeter());
            }
            if (c.mic) {
                EXPECT_EQ(items[next++], &bar.micMeter());
            }
        } else {
            next = 2;
        }
        EXPECT_EQ(bar.places()[next].size(), QSize(1, 20));
        EXPECT_EQ(items[next + 1], &bar.pauseButton());
        EXPECT_EQ(items[next + 2], &bar.stopButton());
        EXPECT_EQ(items[next + 3], &bar.cancelButton());
        const QList<QRect> places = bar.places();
        EXPECT_EQ(places.front().x(), 14);
        EXPECT_EQ(places.back().right() + 1, bar.width() - 14);
        for (int i = 1; i < places.size(); ++i)
            EXPECT_EQ(places[i].x() - (places[i - 1].right() + 1), 12) << i;
        if (c.mic && !c.system) {
            EXPECT_EQ(bar.micMeter().icon(), "mic.fill");
        }
    }
}

TEST(RecordControlBarTest, RecordingAndPausedLooks)
{
    ManualScheduler scheduler;
    int paused = 0, stopped = 0, cancelled = 0;
    RecordControlBar::State state{.elapsedText = QStringLiteral("01:23"), .systemAudio = true, .micAudio = true, .systemLevel = 0.7f, .micLevel = 1.0f};
    RecordControlBar bar(state, {[&] { ++paused; }, [&] { ++stopped; }, [&] { ++cancelled; }}, scheduler);
    EXPECT_EQ(bar.elapsed().text(), "01:23");
    EXPECT_EQ(bar.elapsed().font(), PanelText::monospace(13, QFont::Medium));
    EXPECT_EQ(bar.pauseSymbol(), "pause.fill");
    EXPECT_EQ(bar.pauseButton().accessibleName(), key("record.pause"));
    EXPECT_EQ(bar.stopButton().accessibleName(), key("common.stop"));
    EXPECT_NEAR(bar.systemMeter().shownLevel(), 0.7, 1e-6);
    const QImage recording = Snapshot::onDark(bar, QStringLiteral("record-control-bar"));
    const QRect dot = bar.places()[0];
    const QRgb red = recording.pixel(dot.center());
    EXPECT_EQ(QColor(red).rgb(), RecordControlBar::red().rgb());
    const QRect stop = bar.stopButton().geometry();
    EXPECT_EQ(QColor(recording.pixel(stop.left() + 4, stop.center().y())).rgb(), RecordControlBar::red().rgb())
        << "Stop is the prominent red button";

    state.isPaused = true;
    bar.setState(state);
    scheduler.advance(0.2);
    EXPECT_EQ(bar.pauseSymbol(), "play.fill");
    EXPECT_EQ(bar.pauseButton().accessibleName(), key("record.resume"));
    EXPECT_DOUBLE_EQ(bar.systemMeter().shownLevel(), 0.0);
    EXPECT_DOUBLE_EQ(bar.micMeter().shownLevel(), 0.0);
    state.micLevel = 0.9f;
    bar.setState(state);
    scheduler.advance(0.2);
    EXPECT_DOUBLE_EQ(bar.micMeter().shownLevel(), 0.0) << "sound that arrives while paused";
    const QImage pausedLook = Snapshot::onDark(bar, QStringLiteral("record-control-bar-paused"));
    const QRgb grey = pausedLook.pixel(dot.center());
    EXPECT_EQ(qRed(grey), qGreen(grey)) << "the secondary colour";
    EXPECT_LT(qAlpha(grey), 255);

    for (int i = 0; i < 100; ++i)
        bar.setState(state);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "a steady bar schedules nothing";

    bar.pauseButton().click();
    bar.stopButton().click();
    bar.cancelButton().click();
    EXPECT_EQ(paused + stopped + cancelled, 3);
    EXPECT_EQ(bar.state(), state);
}

TEST(LevelMeterTest, GrowsAndGlowsWithTheLevel)
{
    struct Case {
        float level;
        double b;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{0.5f, 0.5}, Case{2.0f, 1}, Case{-0.4f, 0}}) {
        SCOPED_TRACE(c.level);
        ManualScheduler scheduler;
        LevelMeter meter(QStringLiteral("mic.fill"), scheduler);
        meter.setLevel(0);
        meter.setLevel(c.level);
        scheduler.advance(0.2);
        EXPECT_DOUBLE_EQ(meter.shownLevel(), c.b);
        EXPECT_DOUBLE_EQ(meter.symbolOpacity(), 0.5 + 0.5 * c.b);
        EXPECT_DOUBLE_EQ(meter.symbolScale(), 1 + 0.5 * c.b);
        EXPECT_DOUBLE_EQ(meter.haloOpacity(), 0.42 * c.b);
        EXPECT_DOUBLE_EQ(meter.glowRadius(), 8 * c.b);
        EXPECT_EQ(meter.width(), 24);
        if (c.b == 1) {
            EXPECT_NEAR(LevelMeter::haloDiameter * meter.haloScale(), 48.1, 1e-9);
        }
    }
    ManualScheduler scheduler;
    LevelMeter meter(QStringLiteral("mic.fill"), scheduler);
    meter.setLevel(0);
    meter.setLevel(1);
    scheduler.advance(0.07);
    EXPECT_LT(meter.shownLevel(), 1.0);
    scheduler.advance(0.01 + 1.0 / 60);
    EXPECT_DOUBLE_EQ(meter.shownLevel(), 1.0) << "0.08 s";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(RecordControlBarTest, AMeterAtFullLevelDrawsItsHaloOnTheBar)
{
    ManualScheduler scheduler;
    RecordControlBar bar({.micAudio = true, .micLevel = 0}, {}, scheduler);
    const QRect meter = bar.places()[3];
    const QImage quiet = Snapshot::onDark(bar, QStringLiteral("record-control-bar-quiet"));
    bar.setState({.micAudio = true, .micLevel = 1});
    scheduler.advance(0.2);
    const QImage loud = Snapshot::onDark(bar, QStringLiteral("record-control-bar-loud"));
    const QPoint nearEdge(meter.left() + 1, meter.top() + 1);
    EXPECT_GT(qBlue(loud.pixel(nearEdge)), qBlue(quiet.pixel(nearEdge)) + 20) << "the accent halo";
}

TEST(RecordingSymbolsTest, ThemeNamesAndOwnFallbacks)
{
    const std::pair<const char *, const char *> themed[] = {
        {"speaker.wave.2.fill", "audio-volume-high-symbolic"},   {"speaker.slash.fill", "audio-volume-muted-symbolic"},
        {"mic.slash.fill", "microphone-disabled-symbolic"},      {"video.fill", "camera-video-symbolic"},
        {"video.slash.fill", "camera-disabled-symbolic"},        {"pause.fill", "media-playback-pause-symbolic"},
        {"play.fill", "media-playback-start-symbolic"},
    };
    for (const auto &[symbol, name] : themed)
        EXPECT_EQ(SymbolIcon::freedesktopName(QString::fromLatin1(symbol)), QString::fromLatin1(name)) << symbol;
    for (const char *symbol : {"arrow.triangle.branch", "arrow.triangle.merge", "cursorarrow.rays", "timer", "pause.fill", "play.fill", "mic.fill"})
        EXPECT_EQ(QFileInfo(SymbolIcon::fallbackPath(QString::fromLatin1(symbol))).completeBaseName(), QString::fromLatin1(symbol)) << symbol;
}
