#include "DAVev/DevTools/TimestampToolView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/DevTools/Engine/DevTime.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/DevTools/WarningRow.h"
#include "DAVev/Panel/FittedFont.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"
#include "Platform/Runtime/Scheduler.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

QStringList zoneTitles()
{
    QStringList titles;
    for (int i = 0; i < int(DevTime::zones().size()); ++i)
        titles << QString::fromUtf8(DevTime::zones()[std::size_t(i)].city) + QStringLiteral(" · ") + DevTime::offsetLabel(DevTime::zone(i));
    return titles;
}

ToolField::Look monoLook()
{
    return {PanelText::monospace(14), 12, 9, 8};
}

} // namespace

TimestampToolView::TimestampToolView(DevToolsServices services, bool isPanelVisible, QWidget *parent)
    : QWidget(parent), m_services(services), m_panelVisible(isPanelVisible)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *unixRow = new QWidget(this);
    auto *row = new QHBoxLayout(unixRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_unix = new ToolField(QStringLiteral("1700000000"), monoLook(), unixRow);
    row->addWidget(m_unix, 1);
    m_unit = new SegmentedBar({L("devtools.time.sec"), L("devtools.time.ms")}, [this](int index) { setMillis(index == 1); },
                                        {0, 8, false}, {11, 9, 5, 6, true}, unixRow);
    m_unit->setSelected(0);
    row->addWidget(m_unit);
    m_now = new devtools::Pill(L("devtools.time.now"), true, false, [this] { takeNow(); }, services.scheduler, unixRow);
    row->addWidget(m_now);
    column->addWidget(labelled(QStringLiteral("devtools.time.unix"), unixRow));

    auto *arrow = new QLabel(this);
    arrow->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("arrow.up.arrow.down"), 12, PanelInk::tertiary(), devicePixelRatioF())));
    column->addWidget(arrow, 0, Qt::AlignHCenter);

    m_date = new ToolField(QStringLiteral("2024-01-01 00:00:00"), monoLook(), this);
    column->addWidget(labelled(QStringLiteral("devtools.time.datetime"), m_date));

    m_zone = new MenuButton(zoneTitles(), 0, [this](int index) { chooseZone(index); },
                                      {12, QFont::Normal, 10, 6, 11, 9, 8, true}, this);
    column->addWidget(labelled(QStringLiteral("devtools.time.tz"), m_zone));

    m_iso = new PanelLabel({}, PanelText::monospace(11), PanelInk::tertiary(), this);
    m_iso->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_iso->setContentsMargins(2, 0, 2, 0);
    // A long line shrinks, then is cut; it never widens the column.
    m_iso->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_iso->installEventFilter(this);
    m_iso->hide();
    column->addWidget(m_iso);
    m_range = new devtools::WarningRow({}, this);
    column->addWidget(m_range);
    column->addStretch(1);

    for (ToolField *field : {m_unix, m_date})
        field->installEventFilter(this);
    connect(m_unix, &QLineEdit::textEdited, this, &TimestampToolView::unixEdited);
    connect(m_date, &QLineEdit::textEdited, this, &TimestampToolView::dateEdited);
    // A new view comes on screen live with the current time.
    fillNow();
    restartClock();
}

TimestampToolView::~TimestampToolView()
{
    m_clock.cancel();
}

QWidget *TimestampToolView::labelled(const QString &key, QWidget *content)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(new PanelLabel(L(key), PanelText::font(11, QFont::Normal), PanelInk::tertiary(), box));
    content->setParent(box);
    column->addWidget(content);
    return box;
}

void TimestampToolView::setPanelVisible(bool visible)
{
    if (visible == m_panelVisible)
        return;
    m_panelVisible = visible;
    restartClock();
}

void TimestampToolView::restartClock()
{
    m_clock.cancel();
    m_clock = {};
    if (!m_panelVisible || !m_live)
        return;
    tick();
    m_clock = m_services.scheduler.every(m_millis ? 0.1 : 0.25, [this] { tick(); });
}

void TimestampToolView::tick()
{
    fillNow();
}

void TimestampToolView::fillNow(std::optional<bool> millis)
{
    const bool inMillis = millis.value_or(m_millis);
    const double now = m_services.scheduler.now();
    const qint64 t = DevTime::wholeNumber(inMillis ? now * 1000 : now).value_or(0);
    m_unix->setText(QString::number(t));
    m_date->setText(DevTime::format(double(t), inMillis, DevTime::zone(m_zoneIndex)));
    refreshLines();
}

void TimestampToolView::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    m_now->setPrimary(live);
    restartClock();
}

void TimestampToolView::takeNow()
{
    if (QWidget *focus = focusWidget(); focus == m_unix || focus == m_date)
        focus->clearFocus();
    setLive(true);
    fillNow();
}

void TimestampToolView::unixEdited()
{
    setLive(false);
    if (const auto value = DevTime::readTimestamp(m_unix->text()))
        showInstant(*value);
    refreshLines();
}

void TimestampToolView::dateEdited()
{
    setLive(false);
    const auto parsed = DevTime::parse(m_date->text(), m_millis, DevTime::zone(m_zoneIndex));
    if (const auto whole = parsed ? DevTime::wholeNumber(*parsed) : std::nullopt)
        m_unix->setText(QString::number(*whole));
    refreshLines();
}

void TimestampToolView::chooseZone(int index)
{
    m_zoneIndex = index;
    m_zone->setCurrent(index);
    if (const auto value = DevTime::readTimestamp(m_unix->text()))
        showInstant(*value);
    refreshLines();
}

void TimestampToolView::setMillis(bool millis)
{
    if (millis == m_millis)
        return;
    if (m_live) {
        m_millis = millis;
        fillNow();
    } else if (const auto value = DevTime::readTimestamp(m_unix->text())) {
        const auto converted = DevTime::convertUnit(*value, millis);
        // A value the other unit cannot hold as a whole number keeps unit and texts.
        if (!converted) {
            m_unit->setSelected(m_millis ? 1 : 0);
            return;
        }
        m_millis = millis;
        m_unix->setText(QString::number(*converted));
        showInstant(double(*converted));
    } else {
        m_millis = millis;
    }
    m_unit->setSelected(m_millis ? 1 : 0);
    refreshLines();
    restartClock();
}

void TimestampToolView::showInstant(double value)
{
    const QTimeZone zone = DevTime::zone(m_zoneIndex);
    if (DevTime::inRange(value, m_millis, zone))
        m_date->setText(DevTime::format(value, m_millis, zone));
}

void TimestampToolView::refreshLines()
{
    const auto value = DevTime::readTimestamp(m_unix->text());
    const QTimeZone zone = DevTime::zone(m_zoneIndex);
    const bool inRange = value && DevTime::inRange(*value, m_millis, zone);
    m_iso->setText(inRange ? QStringLiteral("ISO 8601 · ") + DevTime::iso(*value, m_millis, zone) : QString());
    m_iso->setVisible(inRange);
    fitIsoLine();
    m_range->setMessage(value && !inRange ? std::optional(L("devtools.time.range")) : std::nullopt);
}

std::optional<QString> TimestampToolView::isoLine() const
{
    return m_iso->isHidden() ? std::nullopt : std::optional(m_iso->text());
}

std::optional<QString> TimestampToolView::rangeLine() const
{
    return m_range->message();
}

void TimestampToolView::fitIsoLine()
{
    m_iso->setFont(fittedFont(PanelText::monospace(11), m_iso->text(), m_iso->contentsRect().width(), 0.7));
}

bool TimestampToolView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_iso)
        fitIsoLine();
    // Focus in either field stops the clock before any key is typed.
    if (event->type() == QEvent::FocusIn && (watched == m_unix || watched == m_date))
        setLive(false);
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrix
