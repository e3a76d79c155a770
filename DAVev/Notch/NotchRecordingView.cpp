#include "DAVev/Notch/NotchRecordingView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Notch/NotchShape.h"
#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PanelTween.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrix {

namespace {

// From the body's side, inside the outline's flare: the flare would cut the ears' contents.
constexpr double notchEarPadding = NotchRecordingView::topRadius + 14;
constexpr double notchEarSpacing = 7;
constexpr double notchControlBottom = 16;
constexpr double notchCircleSpacing = 24;
constexpr double notchWaveformInset = 22;

QColor dotRed()
{
    return PanelInk::rgb(1.0, 0.29, 0.24);
}

QString notchText(const char *key)
{
    return L10n::string(QString::fromLatin1(key));
}

// A capsule `width` wide and `height` high, centred on (x, centreY).
QPainterPath notchCapsule(double x, double centreY, double width, double height)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, centreY - height / 2, width, height), width / 2, width / 2);
    return path;
}

struct NotchCircleStyle {
    QColor fill;
    QColor fillHover;
    QColor icon;
};

NotchCircleStyle notchCircleStyle(int index)
{
    if (index == 2)
        return {NotchRecordingView::stopRed(), PanelInk::rgb(1.0, 0.42, 0.38), PanelInk::white(1)};
    return {PanelInk::white(0.13), PanelInk::white(0.22), PanelInk::white(index == 0 ? 0.7 : 0.92)};
}

} // namespace

QColor NotchRecordingView::stopRed()
{
    return PanelInk::rgb(1.0, 0.32, 0.28);
}

double NotchRecordingView::progress(double height, const Layout &layout)
{
    const double span = std::max(layout.expandedHeight - layout.collapsedHeight, 1.0);
    return std::clamp((height - layout.topExtend - layout.collapsedHeight) / span, 0.0, 1.0);
}

double NotchRecordingView::meterBarHeight(double rest, float level)
{
    const double raised = rest + std::clamp(double(level), 0.0, 1.0) * (1 - rest);
    return raised >= 1 ? meterHeight : std::max(meterHeight * raised, 3.0);
}

double NotchRecordingView::waveformBarHeight(int n, double t, float level, bool paused)
{
    if (paused)
        return 3;
    const double amplitude = std::clamp(double(level), 0.0, 1.0) * 0.84 + 0.16;
    const double g = std::sin(0.7 * n + t * (0.55 * (n % 5) + 2));
    const double weight = waveformShape[std::size_t(n) % waveformShape.size()];
    return std::max(((0.5 * g + 0.5) * 0.65 + 0.35) * weight * waveformHeight * amplitude, 3.0);
}

NotchRecordingView::NotchRecordingView(RecordSession &session, Layout layout, Actions actions, Services services, QWidget *parent)
    : QWidget(parent), m_session(session), m_layout(layout), m_actions(std::move(actions)), m_services(std::move(services))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_circles = {circle(QStringLiteral("xmark"), m_actions.onCancel, 0), circle(QStringLiteral("pause.fill"), m_actions.onPause, 1),
                 circle(QStringLiteral("stop.fill"), m_actions.onStop, 2)};
    m_earCancel = new PaintedButton(
        QSize(0, 20),
        [](QPainter &painter, const QRectF &area, const QString &text) {
            painter.setFont(PanelText::font(10.5, QFont::Medium));
            painter.setPen(PanelInk::white(0.65));
            painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, text);
        },
        [this] { m_actions.onCancel(); }, this);
    m_timelineDate = now();
    m_meterTween = new PanelTween(m_services.scheduler, this);
    m_countTween = new PanelTween(m_services.scheduler, this);
    connect(m_meterTween, &PanelTween::changed, this, qOverload<>(&QWidget::update));
    connect(m_countTween, &PanelTween::changed, this, qOverload<>(&QWidget::update));
    connect(&m_session, &RecordSession::changed, this, &NotchRecordingView::sessionChanged);
    sessionChanged();
}

NotchRecordingView::~NotchRecordingView()
{
    m_ticker.cancel();
}

PaintedButton *NotchRecordingView::circle(const QString &icon, std::function<void()> action, int index)
{
    const double diameter = circleSizes[std::size_t(index)];
    const int side = int(std::ceil(diameter * hoverScale));
    auto *button = new PaintedButton(
        QSize(side, side),
        [this, index, diameter, icon](QPainter &painter, const QRectF &area, const QString &) {
            const NotchCircleStyle style = notchCircleStyle(index);
            const HoverFade &fade = *m_fades[std::size_t(index)];
            const QString symbol = index == 1 ? m_pauseSymbol : icon;
            const double scaled = diameter * fade.mix(1, hoverScale);
            const QRectF disc(area.center() - QPointF(scaled / 2, scaled / 2), QSizeF(scaled, scaled));
            painter.setOpacity(progress());
            painter.setPen(Qt::NoPen);
            painter.setBrush(PanelInk::mix(style.fill, style.fillHover, fade.progress()));
            painter.drawEllipse(disc);
            const double dpr = painter.device()->devicePixelRatioF();
            const QImage image = SymbolIcon::render(symbol, scaled * 0.36, style.icon, dpr);
            const QSizeF drawn = QSizeF(image.size()) / dpr;
            painter.drawImage(QRectF(area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image);
        },
        std::move(action), this);
    button->resize(side, side);
    m_fades[std::size_t(index)] = new HoverFade(*button, m_services.scheduler, hoverDuration);
    connect(m_fades[std::size_t(index)], &HoverFade::changed, button, qOverload<>(&QWidget::update));
    return button;
}

QAbstractButton &NotchRecordingView::cancelButton() const
{
    return *m_circles[0];
}

QAbstractButton &NotchRecordingView::pauseButton() const
{
    return *m_circles[1];
}

QAbstractButton &NotchRecordingView::stopButton() const
{
    return *m_circles[2];
}

QAbstractButton &NotchRecordingView::earCancelButton() const
{
    return *m_earCancel;
}

double NotchRecordingView::scaleOf(const QAbstractButton &button) const
{
    for (std::size_t i = 0; i < m_circles.size(); ++i)
        if (m_circles[i] == &button)
            return m_fades[i]->mix(1, hoverScale);
    return 1;
}

float NotchRecordingView::level() const
{
    return m_session.isPaused() ? 0 : std::max(m_session.systemLevel(), m_session.micLevel());
}

double NotchRecordingView::now() const
{
    return m_services.scheduler.now();
}

bool NotchRecordingView::pausedOrStill() const
{
    return m_session.isPaused() || m_services.reduceMotion();
}

bool NotchRecordingView::dotPulses() const
{
    return !m_session.countdown() && !pausedOrStill() && m_ticker.isValid() && !m_ticker.isCancelled();
}

// 0 at rest, 1 at the dot's dimmest: an ease-in-out there and back.
double NotchRecordingView::pulse() const
{
    if (!dotPulses())
        return 0;
    const double phase = std::fmod(now() - m_pulseStart, 2 * pulseDuration) / pulseDuration;
    return PanelTween::easeInOut(phase <= 1 ? phase : 2 - phase);
}

double NotchRecordingView::dotOpacity() const
{
    if (m_session.isPaused())
        return 0.5;
    return 1 - 0.5 * pulse();
}

QList<double> NotchRecordingView::meterHeights() const
{
    QList<double> out;
    for (const double rest : meterRest)
        out << meterBarHeight(rest, float(meterLevel()));
    return out;
}

QList<double> NotchRecordingView::waveformHeights() const
{
    QList<double> out;
    const double t = m_timelineDate - referenceDate;
    for (int n = 0; n < waveformBars; ++n)
        out << waveformBarHeight(n, t, level(), m_session.isPaused());
    return out;
}

void NotchRecordingView::sessionChanged()
{
    const bool paused = m_session.isPaused();
    m_pauseSymbol = paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    m_circles[0]->setAccessibleName(notchText("common.cancel"));
    m_circles[1]->setAccessibleName(notchText(paused ? "record.resume" : "record.pause"));
    m_circles[2]->setAccessibleName(notchText("common.stop"));
    const QString cancel = notchText("common.cancel");
    if (m_earCancel->text() != cancel) {
        m_earCancel->setLabel(cancel, QFontMetricsF(PanelText::font(10.5, QFont::Medium)).horizontalAdvance(cancel) + 2);
        m_earCancel->resize(m_earCancel->sizeHint());
    }
    followLevel();
    followCountdown();
    placeControls();
    updateTicker();
    update();
    for (PaintedButton *button : m_circles)
        button->update();
}

void NotchRecordingView::followLevel()
{
    if (level() == m_meterTo)
        return;
    m_meterFrom = meterLevel();
    m_meterTo = level();
    m_meterTween->start(PanelTween::Curve::easeOut(meterDuration));
}

double NotchRecordingView::meterLevel() const
{
    return m_meterFrom + (m_meterTo - m_meterFrom) * m_meterTween->progress();
}

// A new number rolls in as the old one leaves.
void NotchRecordingView::followCountdown()
{
    const std::optional<int> countdown = m_session.countdown();
    if (countdown == m_shownCount)
        return;
    m_leavingCount = std::exchange(m_shownCount, countdown);
    if (m_leavingCount && countdown)
        m_countTween->start(PanelTween::Curve::easeOut(countDuration));
    else
        m_countTween->finish();
}

bool NotchRecordingView::countdownRolling() const
{
    return m_countTween->isAnimating();
}

double NotchRecordingView::controlTop() const
{
    return m_layout.topExtend + m_layout.collapsedHeight;
}

double NotchRecordingView::fileSizeHeight() const
{
    return m_session.fileSizeText() ? QFontMetricsF(PanelText::monospace(10.5, QFont::Medium)).height() : 0;
}

// The control area's free height is shared by its three flexible spaces.
double NotchRecordingView::spaceShare() const
{
    const double area = m_layout.expandedHeight - m_layout.collapsedHeight - notchControlBottom;
    const double fixed = fileSizeHeight() + 6 + waveformHeight + 14 + circleSizes[2];
    return std::max(area - fixed, 0.0) / 3;
}

double NotchRecordingView::waveformTop() const
{
    return controlTop() + fileSizeHeight() + 6 + spaceShare();
}

void NotchRecordingView::placeControls()
{
    const double p = progress();
    const double rowTop = waveformTop() + waveformHeight + 14 + spaceShare();
    double x = width() / 2.0 - (circleSizes[0] + circleSizes[1] + circleSizes[2] + 2 * notchCircleSpacing) / 2;
    for (std::size_t i = 0; i < m_circles.size(); ++i) {
        const QPointF centre(x + circleSizes[i] / 2, rowTop + circleSizes[2] / 2);
        const QSize size = m_circles[i]->size();
        m_circles[i]->move((centre - QPointF(size.width() / 2.0, size.height() / 2.0)).toPoint());
        m_circles[i]->setVisible(p > 0);
        m_circles[i]->update();
        x += circleSizes[i] + notchCircleSpacing;
    }
    const double earRight = 2 * m_layout.earWidth + m_layout.notchGap - notchEarPadding;
    const double centreY = m_layout.topExtend + m_layout.collapsedHeight / 2;
    m_earCancel->move(QPointF(earRight - m_earCancel->width(), centreY - m_earCancel->height() / 2.0).toPoint());
    m_earCancel->setVisible(m_session.countdown().has_value());
}

void NotchRecordingView::updateTicker()
{
    const bool moving = isVisible() && !m_session.countdown() && !pausedOrStill();
    if (moving == (m_ticker.isValid() && !m_ticker.isCancelled()))
        return;
    m_ticker.cancel();
    if (!moving)
        return;
    m_pulseStart = now();
    m_ticker = m_services.scheduler.every(frameInterval, [this] { tick(); });
}

// The waveform's date stands still while it is closed, paused or motion is reduced.
void NotchRecordingView::tick()
{
    if (progress() > 0 && !pausedOrStill())
        m_timelineDate = now();
    update();
}

void NotchRecordingView::resizeEvent(QResizeEvent *)
{
    placeControls();
}

void NotchRecordingView::showEvent(QShowEvent *)
{
    updateTicker();
}

void NotchRecordingView::hideEvent(QHideEvent *)
{
    updateTicker();
}

void NotchRecordingView::enterEvent(QEnterEvent *)
{
    if (m_actions.onHover)
        m_actions.onHover(true);
}

void NotchRecordingView::leaveEvent(QEvent *)
{
    if (m_actions.onHover)
        m_actions.onHover(false);
}

void NotchRecordingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = NotchShape{topRadius, bottomRadius(progress())}.path(QSizeF(size()));
    painter.fillPath(outline, Qt::black);
    painter.setClipPath(outline);
    const double centreY = m_layout.topExtend + m_layout.collapsedHeight / 2;
    paintLeftEar(painter, centreY);
    paintRightEar(painter, centreY);
    if (progress() > 0)
        paintControlArea(painter);
}

void NotchRecordingView::paintLeftEar(QPainter &painter, double centreY) const
{
    double x = notchEarPadding;
    if (const std::optional<int> countdown = m_session.countdown()) {
        const double dpr = devicePixelRatioF();
        const QImage timer = SymbolIcon::render(QStringLiteral("timer"), 11, stopRed(), dpr);
        const QSizeF drawn = QSizeF(timer.size()) / dpr;
        painter.drawImage(QRectF(QPointF(x, centreY - drawn.height() / 2), drawn), timer);
        x += drawn.width() + notchEarSpacing;
        painter.setFont(PanelText::monospace(15, QFont::Bold));
        painter.setPen(Qt::white);
        const double p = m_countTween->progress();
        const auto number = [&](int value, double offset, double opacity) {
            painter.setOpacity(opacity);
            painter.drawText(QRectF(x, centreY - 12 + offset, m_layout.earWidth, 24), Qt::AlignLeft | Qt::AlignVCenter, QString::number(value));
        };
        if (countdownRolling() && m_leavingCount)
            number(*m_leavingCount, countRoll * p, 1 - p);
        number(*countdown, -countRoll * (1 - p), countdownRolling() ? p : 1);
        painter.setOpacity(1);
        return;
    }
    const double scale = 1 - 0.16 * pulse();
    painter.save();
    painter.setOpacity(dotOpacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotRed());
    painter.drawEllipse(QPointF(x + 4, centreY), 4 * scale, 4 * scale);
    painter.restore();
    x += 8 + notchEarSpacing;
    painter.setFont(PanelText::monospace(12.5, QFont::DemiBold));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, centreY - 12, m_layout.earWidth, 24), Qt::AlignLeft | Qt::AlignVCenter, m_session.elapsedText());
}

void NotchRecordingView::paintRightEar(QPainter &painter, double centreY) const
{
    if (m_session.countdown())
        return;
    const QList<double> heights = meterHeights();
    constexpr double barWidth = 2.6;
    constexpr double spacing = 2.5;
    double x = 2 * m_layout.earWidth + m_layout.notchGap - notchEarPadding - heights.size() * barWidth - (heights.size() - 1) * spacing;
    for (const double height : heights) {
        painter.fillPath(notchCapsule(x, centreY, barWidth, height), PanelInk::rgb(1.0, 0.36, 0.31));
        x += barWidth + spacing;
    }
}

void NotchRecordingView::paintControlArea(QPainter &painter) const
{
    painter.save();
    painter.setOpacity(progress());
    if (const std::optional<QString> &text = m_session.fileSizeText()) {
        painter.setFont(PanelText::monospace(10.5, QFont::Medium));
        painter.setPen(PanelInk::white(0.45));
        painter.drawText(QRectF(0, controlTop(), width(), fileSizeHeight()), Qt::AlignCenter, *text);
    }
    const double top = waveformTop();
    QLinearGradient gradient(0, top + waveformHeight, 0, top);
    gradient.setColorAt(0, PanelInk::rgb(1.0, 0.33, 0.29));
    gradient.setColorAt(1, PanelInk::rgb(1.0, 0.56, 0.46));
    const QList<double> heights = waveformHeights();
    constexpr double barWidth = 3;
    const double rowWidth = std::min(heights.size() * barWidth * 2 - barWidth, width() - 2 * notchWaveformInset);
    double x = (width() - rowWidth) / 2;
    for (const double height : heights) {
        painter.fillPath(notchCapsule(x, top + waveformHeight / 2, barWidth, height), gradient);
        x += barWidth * 2;
    }
    painter.restore();
}

} // namespace tavrix
