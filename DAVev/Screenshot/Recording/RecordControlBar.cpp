#include "DAVev/Screenshot/Recording/RecordControlBar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/BarCapsule.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Screenshot/Recording/LevelMeter.h"
#include "DAVev/Screenshot/Recording/RecordBarButtons.h"

#include <QLabel>
#include <QPainter>

namespace tavrix {

namespace {

QString controlBarText(const char *key)
{
    return L10n::string(QString::fromLatin1(key));
}

// Red while recording; the secondary colour at 0.6 while paused.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(9, 9);
    }

    void setPaused(bool paused)
    {
        if (paused == m_paused)
            return;
        m_paused = paused;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_paused ? PanelInk::withOpacity(PanelInk::secondary(), 0.6) : RecordControlBar::red());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool m_paused = false;
};

QWidget *barDivider(QWidget *parent)
{
    QWidget *out = PanelRule::vertical(PanelInk::white(0.15), 20);
    out->setParent(parent);
    return out;
}

} // namespace

QColor RecordControlBar::red()
{
    return PanelInk::rgb(1.0, 0.27, 0.23);
}

RecordControlBar::RecordControlBar(const State &state, Callbacks callbacks, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_row({14, 10, 14, 10}, 12)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_dot = new StatusDot(this);
    m_elapsed = new QLabel(this);
    m_elapsed->setFont(PanelText::monospace(13, QFont::Medium));
    QPalette palette = m_elapsed->palette();
    palette.setColor(QPalette::WindowText, PanelInk::primary());
    m_elapsed->setPalette(palette);
    m_groupDivider = barDivider(this);
    m_systemMeter = new LevelMeter(QStringLiteral("speaker.wave.2.fill"), scheduler, this);
    m_micMeter = new LevelMeter(QStringLiteral("mic.fill"), scheduler, this);
    QWidget *buttonsDivider = barDivider(this);
    m_pause = RecordBarButtons::symbol(QStringLiteral("pause.fill"), std::move(callbacks.onPause), this);
    m_stop = RecordBarButtons::prominent(controlBarText("common.stop"), red(), std::move(callbacks.onStop), this);
    m_cancel = RecordBarButtons::plain(controlBarText("common.cancel"), std::move(callbacks.onCancel), this);
    m_row.setItems({{m_dot}, {m_elapsed}, {m_groupDivider}, {m_systemMeter}, {m_micMeter}, {buttonsDivider}, {m_pause}, {m_stop}, {m_cancel}});
    m_state = state;
    apply();
    resize(sizeHint());
}

QAbstractButton &RecordControlBar::pauseButton() const
{
    return *m_pause;
}

void RecordControlBar::setState(const State &state)
{
    if (state == m_state)
        return;
    const QSize before = sizeHint();
    m_state = state;
    apply();
    if (sizeHint() != before)
        relayout();
    else
        m_row.place(height());
}

void RecordControlBar::apply()
{
    const State &state = m_state;
    static_cast<StatusDot *>(m_dot)->setPaused(state.isPaused);
    if (m_elapsed->text() != state.elapsedText) {
        m_elapsed->setText(state.elapsedText);
        m_elapsed->setFixedSize(m_elapsed->sizeHint());
    }
    m_groupDivider->setHidden(!state.systemAudio && !state.micAudio);
    m_systemMeter->setHidden(!state.systemAudio);
    m_micMeter->setHidden(!state.micAudio);
    m_systemMeter->setLevel(state.isPaused ? 0 : state.systemLevel);
    m_micMeter->setLevel(state.isPaused ? 0 : state.micLevel);
    const QString symbol = state.isPaused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    if (symbol != m_pauseSymbol) {
        m_pauseSymbol = symbol;
        RecordBarButtons::showSymbol(*m_pause, symbol);
        m_pause->setAccessibleName(controlBarText(state.isPaused ? "record.resume" : "record.pause"));
    }
}

void RecordControlBar::relayout()
{
    resize(sizeHint());
    m_row.place(height());
    update();
    emit fittingSizeChanged();
}

void RecordControlBar::resizeEvent(QResizeEvent *)
{
    m_row.place(height());
}

void RecordControlBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BarCapsule::paint(painter, QRectF(rect()));
    for (const LevelMeter *meter : {m_systemMeter, m_micMeter}) {
        if (meter->isVisibleTo(this))
            meter->paintHalo(painter);
    }
}

} // namespace tavrix
