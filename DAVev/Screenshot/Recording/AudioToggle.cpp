#include "DAVev/Screenshot/Recording/AudioToggle.h"

#include "DAVev/Panel/EasedValue.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Screenshot/Recording/LevelRange.h"

#include <QPainter>

#include <utility>

namespace tavrix {

AudioToggle::AudioToggle(QString title, QString onIcon, QString offIcon, std::function<void(bool)> onToggle,
                         platform::Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(std::move(title))
    , m_onIcon(std::move(onIcon))
    , m_offIcon(std::move(offIcon))
    , m_level(new EasedValue(scheduler, 0.09, 0, this))
    , m_active(new EasedValue(scheduler, 0.12, 0, this))
    , m_disabled(new EasedValue(scheduler, 0.12, 0, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(m_title);
    setToolTip(m_title);
    new PointingCursor(*this);
    for (EasedValue *value : {m_level, m_active, m_disabled})
        connect(value, &EasedValue::changed, this, &AudioToggle::redraw);
    connect(this, &QAbstractButton::clicked, this, [this, onToggle = std::move(onToggle)] {
        if (!m_state.disabled && onToggle)
            onToggle(!m_state.isOn);
    });
}

void AudioToggle::setState(const State &state)
{
    if (m_hasState && state == m_state)
        return;
    const bool iconChanges = isActive() != (state.isOn && !state.disabled);
    m_state = state;
    setToolTip(state.help.value_or(m_title));
    // The first state is where the chip starts, not a change.
    const auto set = [first = !std::exchange(m_hasState, true)](EasedValue *value, double target) {
        first ? value->jumpTo(target) : value->setTarget(target);
    };
    set(m_level, isActive() ? LevelRange::held(state.level) : 0);
    set(m_active, isActive() ? 1 : 0);
    set(m_disabled, state.disabled ? 1 : 0);
    if (iconChanges)
        redraw();
}

RecordChipFace AudioToggle::face() const
{
    return {.symbol = isActive() ? m_onIcon : m_offIcon,
            .title = m_title,
            .font = RecordChipFace::titleFont(),
            .active = m_active->value(),
            .level = m_level->value(),
            .opacity = 1 + (0.45 - 1) * m_disabled->value(),
            .grows = true};
}

QSize AudioToggle::layoutSize() const
{
    return RecordChipFace::layoutSize(m_title, RecordChipFace::titleFont()).toSize();
}

QSize AudioToggle::sizeHint() const
{
    return layoutSize() + QSize(2 * bleed, 2 * bleed);
}

void AudioToggle::paintGlow(QPainter &painter) const
{
    face().paintGlow(painter, QRectF(layoutRect().translated(pos())));
}

void AudioToggle::redraw()
{
    update();
    // The glow lies on the bar behind the chip.
    if (QWidget *bar = parentWidget()) {
        const RecordChipFace now = face();
        const QRect glow = now.glowBounds(QRectF(layoutRect().translated(pos()))).toAlignedRect();
        bar->update(m_lastGlow.united(glow));
        m_lastGlow = now.glowOpacity() > 0 ? glow : QRect();
    }
}

void AudioToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    face().paint(painter, QRectF(layoutRect()));
}

} // namespace tavrix
