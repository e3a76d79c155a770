#include "DAVev/Screenshot/Recording/CountdownCycler.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/EasedValue.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"

#include <QPainter>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tavrix {

CountdownCycler::CountdownCycler(std::function<void()> cycle, platform::Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent), m_active(new EasedValue(scheduler, 0.15, 0, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    const QString name = L10n::string(QStringLiteral("record.countdown"));
    setToolTip(name);
    setAccessibleName(name);
    new PointingCursor(*this);
    connect(m_active, &EasedValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [cycle = std::move(cycle)] {
        if (cycle)
            cycle();
    });
}

int CountdownCycler::next(int seconds)
{
    const auto found = std::find(std::begin(options), std::end(options), seconds);
    if (found == std::end(options))
        return 3;
    return std::next(found) == std::end(options) ? options[0] : *std::next(found);
}

void CountdownCycler::setSeconds(int seconds)
{
    if (m_hasSeconds && seconds == m_seconds)
        return;
    const QSize before = sizeHint();
    m_seconds = seconds;
    if (std::exchange(m_hasSeconds, true))
        m_active->setTarget(seconds > 0 ? 1 : 0);
    else
        m_active->jumpTo(seconds > 0 ? 1 : 0);
    update();
    if (sizeHint() != before) {
        updateGeometry();
        emit sizeChanged();
    }
}

QString CountdownCycler::text() const
{
    return m_seconds > 0 ? QString::number(m_seconds) + QStringLiteral("s") : L10n::string(QStringLiteral("record.countdown"));
}

QFont CountdownCycler::font() const
{
    return m_seconds > 0 ? PanelText::monospace(12, QFont::Medium) : RecordChipFace::titleFont();
}

RecordChipFace CountdownCycler::face() const
{
    return {.symbol = QStringLiteral("timer"),
            .title = text(),
            .font = font(),
            .active = m_active->value(),
            .level = 0,
            .opacity = 1,
            .grows = false};
}

QSize CountdownCycler::sizeHint() const
{
    return RecordChipFace::layoutSize(text(), font()).toSize();
}

void CountdownCycler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    face().paint(painter, QRectF(rect()));
}

} // namespace tavrix
