#include "DAVev/ImageTools/ImageToolsControls.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

#include <numeric>

namespace tavrix::imagetools {

namespace {

void fillRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

bool isClick(const QMouseEvent *event, const QWidget &widget)
{
    return event->button() == Qt::LeftButton && widget.rect().contains(event->position().toPoint());
}

} // namespace

void HoverControl::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void HoverControl::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    hoverChanged();
}

void HoverControl::leaveEvent(QEvent *)
{
    m_hovering = false;
    hoverChanged();
}

void HoverControl::hoverChanged()
{
    update();
}

QColor Pill::accentText()
{
    return QColor::fromRgbF(0.62f, 0.70f, 1.00f);
}

Pill::Pill(const QString &title, bool primary, bool fill, std::function<void()> action, Motion motion, QWidget *parent)
    : HoverControl(parent)
    , m_title(title)
    , m_primary(primary)
    , m_fill(fill)
    , m_action(std::move(action))
    , m_reduceMotion(std::move(motion.reduceMotion))
    , m_fade(motion.scheduler)
{
    new PointingCursor(*this);
    setSizePolicy(fill ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void Pill::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

QFont Pill::labelFont() const
{
    return PanelText::font(12.5, m_primary ? QFont::Medium : QFont::Normal);
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_title))) + 32, int(std::ceil(metrics.height())) + 18);
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = m_primary ? [&] {
        QColor accent = PanelInk::accent();
        accent.setAlphaF(float(0.18 + 0.08 * m_level));
        return accent;
    }()
                                        : PanelInk::white(0.06 + 0.04 * m_level);
    fillRounded(painter, rect(), 9, isEnabled() ? background : PanelInk::white(0.04));
    painter.setFont(labelFont());
    painter.setPen(m_primary ? accentText() : PanelInk::secondary());
    painter.drawText(rect(), Qt::AlignCenter, m_title);
}

void Pill::hoverChanged()
{
    const double from = m_level;
    const double to = hovering() ? 1 : 0;
    if (m_reduceMotion && m_reduceMotion()) {
        m_fade.finish();
        m_level = to;
        update();
        return;
    }
    m_fade.start(PanelTween::Curve::easeOut(hoverSeconds), [this, from, to](double progress) {
        m_level = from + (to - from) * progress;
        update();
    }, {});
}

void Pill::mouseReleaseEvent(QMouseEvent *event)
{
    if (isClick(event, *this) && m_action)
        m_action();
}

Segmented::Segmented(QStringList items, bool small, std::function<void(int)> onSelect, QWidget *parent)
    : HoverControl(parent), m_items(std::move(items)), m_small(small), m_onSelect(std::move(onSelect))
{
    m_enabled = QList<bool>(m_items.size(), true);
    m_toolTips = QStringList(m_items.size(), QString());
    new PointingCursor(*this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Segmented::setSelected(int selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void Segmented::setEnabledAt(int index, bool enabled, const QString &toolTip)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_enabled[index] = enabled;
    m_toolTips[index] = toolTip;
    update();
}

QFont Segmented::labelFont(bool selected) const
{
    return PanelText::font(m_small ? 11.5 : 12, selected ? QFont::Medium : QFont::Normal);
}

int Segmented::labelWidth(int index) const
{
    return int(std::ceil(QFontMetricsF(labelFont(true)).horizontalAdvance(m_items[index]))) + 2 * labelMargin;
}

// Equal shares, each at least as wide as its label: labels wider than the share keep their own
// width, and the others share what is left. Too little room for every label scales them all.
QList<int> Segmented::segmentWidths(int available) const
{
    const qsizetype count = m_items.size();
    QList<int> needed(count);
    for (qsizetype index = 0; index < count; ++index)
        needed[index] = labelWidth(int(index));
    QList<bool> own(count, false);
    int left = available;
    for (qsizetype sharing = count; sharing > 0;) {
        const double share = double(left) / double(sharing);
        qsizetype wider = 0;
        for (qsizetype index = 0; index < count; ++index) {
            if (!own[index] && needed[index] > share) {
                own[index] = true;
                left -= needed[index];
                ++wider;
            }
        }
        if (wider == 0)
            break;
        sharing -= wider;
    }
    const qsizetype sharing = own.count(false);
    QList<double> widths(count);
    for (qsizetype index = 0; index < count; ++index)
        widths[index] = own[index] ? needed[index] : double(left) / double(sharing);
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    const double scale = total > available && total > 0 ? available / total : 1.0;
    QList<int> edges{0};
    double edge = 0;
    for (const double width : widths)
        edges << int(std::round(edge += width * scale));
    QList<int> result(count);
    for (qsizetype index = 0; index < count; ++index)
        result[index] = edges[index + 1] - edges[index];
    return result;
}

QRect Segmented::segmentRect(int index) const
{
    const QRect inner = rect().adjusted(3, 3, -3, -3);
    if (index < 0 || index >= m_items.size())
        return {};
    const QList<int> widths = segmentWidths(inner.width());
    const int left = inner.left() + std::accumulate(widths.begin(), widths.begin() + index, 0);
    return QRect(left, inner.top(), widths[index], inner.height());
}

QSize Segmented::sizeHint() const
{
    return QSize(std::max(200, minimumSizeHint().width()), minimumSizeHint().height());
}

QSize Segmented::minimumSizeHint() const
{
    int width = 6;
    for (int index = 0; index < m_items.size(); ++index)
        width += labelWidth(index);
    return QSize(width, int(std::ceil(QFontMetricsF(labelFont(true)).height())) + 16);
}

void Segmented::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, rect(), 9, PanelInk::white(0.05));
    for (int index = 0; index < m_items.size(); ++index) {
        const QRect segment = segmentRect(index);
        const bool selected = index == m_selected;
        if (selected)
            fillRounded(painter, segment, 7, PanelInk::white(0.85));
        painter.setFont(labelFont(selected));
        QColor ink = selected ? QColor(0, 0, 0, int(0.82 * 255)) : PanelInk::secondary();
        if (!m_enabled[index])
            ink = PanelInk::quaternary();
        painter.setPen(ink);
        painter.drawText(segment, Qt::AlignCenter, m_items[index]);
    }
}

// One segment per click, found before anything is called: a selection may resize the row at
// once (a number field appears beside it), and the segments then lie elsewhere.
void Segmented::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int index = 0; index < m_items.size(); ++index) {
        if (!segmentRect(index).contains(event->position().toPoint()))
            continue;
        if (m_enabled[index] && m_onSelect)
            m_onSelect(index);
        return;
    }
}

bool Segmented::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        for (int index = 0; index < m_items.size(); ++index) {
            if (segmentRect(index).contains(help->pos()) && !m_toolTips[index].isEmpty()) {
                QToolTip::showText(help->globalPos(), m_toolTips[index], this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

SwitchToggle::SwitchToggle(Motion motion, std::function<void()> toggle, QWidget *parent)
    : HoverControl(parent), m_reduceMotion(std::move(motion.reduceMotion)), m_toggle(std::move(toggle)), m_slide(motion.scheduler)
{
    new PointingCursor(*this);
    setFixedSize(38, 22);
}

void SwitchToggle::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    const double from = m_position;
    const double to = on ? 1 : 0;
    if (!isVisible() || (m_reduceMotion && m_reduceMotion())) {
        m_slide.finish();
        m_position = to;
        update();
        return;
    }
    m_slide.start(PanelTween::Curve::easeOut(slideSeconds), [this, from, to](double progress) {
        m_position = from + (to - from) * progress;
        update();
    }, {});
}

void SwitchToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor off = PanelInk::white(0.14);
    const QColor on = PanelInk::accent();
    const auto mix = [this](double a, double b) { return a + (b - a) * m_position; };
    fillRounded(painter, rect(), 11,
                QColor::fromRgbF(float(mix(off.redF(), on.redF())), float(mix(off.greenF(), on.greenF())),
                                 float(mix(off.blueF(), on.blueF())), float(mix(off.alphaF(), on.alphaF()))));
    const QRectF knob(2 + m_position * (width() - 22), 2, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

void SwitchToggle::mouseReleaseEvent(QMouseEvent *event)
{
    if (isClick(event, *this) && m_toggle)
        m_toggle();
}

ThumbCell::ThumbCell(const QImage &image, std::function<void()> onRemove, QWidget *parent)
    : HoverControl(parent), m_image(image), m_onRemove(std::move(onRemove)), m_removeArea(new QWidget(this))
{
    setFixedSize(side, side);
    m_removeArea->setGeometry(removeRect());
    m_removeArea->hide();
    new PointingCursor(*m_removeArea);
}

void ThumbCell::hoverChanged()
{
    m_removeArea->setVisible(hovering());
    update();
}

QRect ThumbCell::removeRect() const
{
    return QRect(side - 3 - 15, 3, 15, 15);
}

void ThumbCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 9, 9);
    painter.setClipPath(clip);
    if (!m_image.isNull()) {
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatioByExpanding);
        const QRectF target((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
    }
    if (!hovering())
        return;
    painter.setClipping(false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    painter.drawEllipse(removeRect());
    painter.drawImage(removeRect().adjusted(3, 3, -3, -3), SymbolIcon::render(QStringLiteral("xmark"), 9, Qt::white, devicePixelRatioF()));
}

void ThumbCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (hovering() && event->button() == Qt::LeftButton && removeRect().contains(event->position().toPoint()) && m_onRemove)
        m_onRemove();
}

HintLabel::HintLabel(const QFont &font, const QColor &colour, QWidget *parent) : QLabel(parent)
{
    setFont(font);
    setWordWrap(true);
    setColour(colour);
}

void HintLabel::setColour(const QColor &colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

void HintLabel::setNotice(const QString &text)
{
    setText(text);
    fitHeight();
}

void HintLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fitHeight();
}

void HintLabel::fitHeight()
{
    if (width() <= 0)
        return;
    // A label's height for a width counts its minimum too; no text has none (-1).
    setMinimumHeight(0);
    setMinimumHeight(std::max(0, heightForWidth(width())));
}

} // namespace tavrix::imagetools
