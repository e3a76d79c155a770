#include "DAVev/Screenshot/Recording/RecordStartBar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/BarCapsule.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/Screenshot/Recording/AudioToggle.h"
#include "DAVev/Screenshot/Recording/CountdownCycler.h"
#include "DAVev/Screenshot/Recording/RecordBarButtons.h"

#include <QPainter>

namespace tavrix {

namespace {

QString startBarText(const char *key)
{
    return L10n::string(QString::fromLatin1(key));
}

SegmentedBar *segmentPicker(const QStringList &titles, std::function<void(int)> onSelect, QWidget *parent)
{
    auto *bar = new SegmentedBar(titles, std::move(onSelect), {.inset = 2, .radius = 7, .equalWidths = false},
                                 {.fontSize = 12, .horizontalPadding = 9, .verticalPadding = 4, .radius = 5, .dimInk = false},
                                 parent);
    bar->setFixedSize(bar->sizeHint());
    return bar;
}

} // namespace

RecordStartBar::RecordStartBar(const State &state, Callbacks callbacks, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_row({14, 10, 14, 10}, 12)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_system = new AudioToggle(startBarText("record.audio.system"), QStringLiteral("speaker.wave.2.fill"), QStringLiteral("speaker.slash.fill"),
                               std::move(callbacks.onSystemAudio), scheduler, this);
    m_mic = new AudioToggle(startBarText("record.audio.mic"), QStringLiteral("mic.fill"), QStringLiteral("mic.slash.fill"),
                            std::move(callbacks.onMicAudio), scheduler, this);
    m_separate = new AudioToggle(startBarText("record.audio.separate"), QStringLiteral("arrow.triangle.branch"),
                                 QStringLiteral("arrow.triangle.merge"), std::move(callbacks.onSeparateAudioTracks), scheduler, this);
    m_camera = new AudioToggle(startBarText("record.camera"), QStringLiteral("video.fill"), QStringLiteral("video.slash.fill"),
                               std::move(callbacks.onCamera), scheduler, this);
    m_clickEffects = new AudioToggle(startBarText("record.clickfx"), QStringLiteral("cursorarrow.rays"), QStringLiteral("cursorarrow.rays"),
                                     std::move(callbacks.onClickEffects), scheduler, this);
    m_countdown = new CountdownCycler(std::move(callbacks.onCycleCountdown), scheduler, this);
    QWidget *firstDivider = PanelRule::vertical(PanelInk::white(0.15), 20);
    firstDivider->setParent(this);
    m_format = segmentPicker({QStringLiteral("MOV"), QStringLiteral("MP4")},
                      [onFileType = std::move(callbacks.onFileType)](int index) {
                          if (onFileType)
                              onFileType(index == 1 ? platform::MediaFileType::mp4 : platform::MediaFileType::mov);
                      },
                      this);
    m_fps = segmentPicker({QStringLiteral("30"), QStringLiteral("60")},
                   [onFps = std::move(callbacks.onFps)](int index) {
                       if (onFps)
                           onFps(index == 1 ? 60 : 30);
                   },
                   this);
    QWidget *secondDivider = PanelRule::vertical(PanelInk::white(0.15), 20);
    secondDivider->setParent(this);
    m_cancel = RecordBarButtons::plain(startBarText("common.cancel"), std::move(callbacks.onCancel), this);
    m_start = RecordBarButtons::prominent(startBarText("record.start"), PanelInk::accent(), std::move(callbacks.onStart), this);
    m_row.setItems({{m_system, AudioToggle::bleed},
                    {m_mic, AudioToggle::bleed},
                    {m_separate, AudioToggle::bleed},
                    {m_camera, AudioToggle::bleed},
                    {m_clickEffects, AudioToggle::bleed},
                    {m_countdown},
                    {firstDivider},
                    {m_format},
                    {m_fps},
                    {secondDivider},
                    {m_cancel},
                    {m_start}});
    connect(m_countdown, &CountdownCycler::sizeChanged, this, &RecordStartBar::relayout);
    m_state = state;
    apply();
    resize(sizeHint());
}

void RecordStartBar::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    apply();
}

void RecordStartBar::apply()
{
    const State &state = m_state;
    const bool both = state.systemAudio && state.micAudio;
    m_system->setState({.isOn = state.systemAudio, .level = state.systemLevel});
    m_mic->setState({.isOn = state.micAudio, .level = state.micLevel});
    m_separate->setState({.isOn = state.separateAudioTracks,
                          .disabled = !both,
                          .help = startBarText(both ? "record.audio.separate.hint" : "record.audio.separate.needBoth")});
    m_camera->setState({.isOn = state.camera});
    m_clickEffects->setState({.isOn = state.clickEffects});
    m_countdown->setSeconds(state.countdownSeconds);
    m_format->setSelected(state.fileType == platform::MediaFileType::mp4 ? 1 : 0);
    m_fps->setSelected(state.fps == 60 ? 1 : state.fps == 30 ? 0 : -1);
}

void RecordStartBar::relayout()
{
    resize(sizeHint());
    m_row.place(height());
    update();
    emit fittingSizeChanged();
}

void RecordStartBar::resizeEvent(QResizeEvent *)
{
    m_row.place(height());
}

void RecordStartBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BarCapsule::paint(painter, QRectF(rect()));
    for (const AudioToggle *chip : {m_system, m_mic, m_separate, m_camera, m_clickEffects})
        chip->paintGlow(painter);
}

} // namespace tavrix
