#include "DAVev/Markdown/InstantTooltip.h"

#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "Platform/Desktop/OpaqueOutline.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace tavrix {

namespace {

constexpr double tooltipRadius = 5;
constexpr int tooltipPadX = 8;
constexpr int tooltipPadY = 4;

QColor tooltipGround()
{
    return QColor::fromRgbF(0.13f, 0.13f, 0.13f, 0.97f);
}

} // namespace

InstantTooltip::InstantTooltip(QWidget &control, QString text) : QObject(&control), m_control(control), m_text(std::move(text))
{
    control.installEventFilter(this);
}

InstantTooltip::~InstantTooltip()
{
    delete m_label.data();
}

bool InstantTooltip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_control) {
        if (event->type() == QEvent::Enter)
            show();
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            hide();
    } else if (watched == m_label && event->type() == QEvent::Paint) {
        paintLabel(static_cast<QPaintEvent *>(event)->region());
        return true;
    } else if (event->type() == QEvent::Show && qobject_cast<QMenu *>(watched)) {
        hide();
    }
    return false;
}

void InstantTooltip::show()
{
    if (m_text.isEmpty() || m_label || !m_control.isVisible())
        return;
    const QFontMetricsF metrics(PanelText::font(fontSize, QFont::Normal));
    const QSize text(int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
    const QSize size = text + QSize(2 * tooltipPadX, 2 * tooltipPadY);

    auto *label = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setFixedSize(size);
    label->installEventFilter(this);
    m_label = label;
    m_shownText = m_text;
    m_outline = std::make_unique<platform::OpaqueOutline>(*label);
    QColor opaque = tooltipGround();
    opaque.setAlphaF(1);
    m_outline->set(PanelShape::continuousRect(QRectF(label->rect()), tooltipRadius), opaque);

    const QPoint bottom = m_control.mapToGlobal(QPoint(0, m_control.height()));
    const double middle = m_control.mapToGlobal(QPointF(m_control.width() / 2.0, 0)).x();
    label->move(int(std::lround(middle - size.width() / 2.0)), bottom.y() + gap);
    m_outline->decide();
    label->show();

    qApp->installEventFilter(this);
    if (QWindow *window = m_control.window()->windowHandle())
        connect(window, &QWindow::screenChanged, label, [this](QScreen *screen) {
            if (!screen)
                hide();
        });
}

void InstantTooltip::hide()
{
    qApp->removeEventFilter(this);
    if (m_label)
        m_label->close();
    m_label = nullptr;
    m_outline.reset();
}

void InstantTooltip::paintLabel(const QRegion &exposed)
{
    m_outline->paintGround(exposed);
    QPainter painter(m_label);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(QRectF(m_label->rect()), tooltipRadius), tooltipGround());
    painter.setFont(PanelText::font(fontSize, QFont::Normal));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(m_label->rect()).adjusted(tooltipPadX, tooltipPadY, -tooltipPadX, -tooltipPadY), Qt::AlignCenter, m_shownText);
}

} // namespace tavrix
