#include "DAVev/Markdown/MDModeSwitch.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/InstantTooltip.h"
#include "DAVev/Panel/PanelTween.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tavrix {

namespace {


QString modeSymbol(MDDisplayMode mode)
{
    switch (mode) {
    case MDDisplayMode::edit:
        return QStringLiteral("pencil");
    case MDDisplayMode::split:
        return QStringLiteral("rectangle.split.2x1");
    case MDDisplayMode::preview:
        return QStringLiteral("eye");
    }
    return {};
}

} // namespace

QString MDModeSwitch::titleKey(MDDisplayMode mode)
{
    switch (mode) {
    case MDDisplayMode::edit:
        return QStringLiteral("md.mode.edit");
    case MDDisplayMode::split:
        return QStringLiteral("md.mode.split");
    case MDDisplayMode::preview:
        return QStringLiteral("md.mode.preview");
    }
    return {};
}

MDModeSwitch::MDModeSwitch(platform::Scheduler &scheduler, MDDisplayMode mode, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_glide(new PanelTween(scheduler, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    int shortcut = 1;
    for (const MDDisplayMode each : allDisplayModes) {
        auto *segment = new QToolButton(this);
        segment->setAutoRaise(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setIconSize(QSize(12, 12));
        segment->setText(L10n::string(titleKey(each)));
        new InstantTooltip(*segment, L10n::string(titleKey(each)));
        connect(segment, &QToolButton::clicked, this, [this, each] { choose(each); });
        auto *key = new QAction(segment);
        key->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + shortcut++)));
        key->setShortcutContext(Qt::WindowShortcut);
        connect(key, &QAction::triggered, this, [this, each] { choose(each); });
        addAction(key);
        m_segments.append(segment);
        row->addWidget(segment);
    }
    connect(m_glide, &PanelTween::changed, this, qOverload<>(&QWidget::update));
    showSelection();
}

void MDModeSwitch::setMode(MDDisplayMode mode)
{
    m_mode = mode;
    showSelection();
    m_glide->finish();
}

void MDModeSwitch::choose(MDDisplayMode mode)
{
    if (mode != m_mode) {
        m_thumbFrom = thumb();
        m_mode = mode;
        showSelection();
        m_glide->start(PanelTween::Curve::springing(spring));
    }
    emit chosen(mode);
}

void MDModeSwitch::showSelection()
{
    const QColor primary = palette().color(QPalette::WindowText);
    QColor dimmed = primary;
    dimmed.setAlphaF(0.5);
    for (const MDDisplayMode each : allDisplayModes) {
        auto *segment = static_cast<QToolButton *>(m_segments.at(int(each)));
        const bool selected = each == m_mode;
        segment->setIcon(QIcon(QPixmap::fromImage(
            SymbolIcon::render(modeSymbol(each), 12, selected ? primary : dimmed, devicePixelRatioF()))));
        segment->setToolButtonStyle(selected ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        QFont font = segment->font();
        font.setPixelSize(12);
        font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        segment->setFont(font);
        segment->setStyleSheet(selected ? QStringLiteral("QToolButton{padding:5px 10px;border:none;color:#ffffff;}")
                                        : QStringLiteral("QToolButton{padding:5px 8px;border:none;color:rgba(255,255,255,128);}"));
    }
    update();
}

QRectF MDModeSwitch::thumb() const
{
    const QRectF target = m_segments.at(int(m_mode))->geometry();
    if (!m_glide->isAnimating() || m_thumbFrom.isNull())
        return target;
    const double t = m_glide->progress();
    const auto mix = [t](double from, double to) { return from + (to - from) * t; };
    return QRectF(mix(m_thumbFrom.x(), target.x()), mix(m_thumbFrom.y(), target.y()), mix(m_thumbFrom.width(), target.width()),
                  mix(m_thumbFrom.height(), target.height()));
}

void MDModeSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 15), 1));
    painter.setBrush(QColor(0, 0, 0, 56));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
    painter.setBrush(QColor(255, 255, 255, 26));
    painter.drawRoundedRect(thumb().adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

} // namespace tavrix
