#include "DAVev/Pin/PinView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>

#include <cmath>

namespace tavrix {

namespace {

constexpr int barSpacing = 10;
constexpr int barHorizontalPadding = 10;
constexpr int barVerticalPadding = 5;
constexpr int barMargin = 6;
constexpr int sliderWidth = 70;
constexpr int sliderSteps = 100;
constexpr double pinSymbolSize = 13;
constexpr double borderRadius = 6;

// A dark translucent capsule behind the controls: X11 has no backdrop blur.
class ControlBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::capsule(rect()), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.6f));
    }
};

PaintedButton *symbolButton(const QString &symbol, const QString &tooltip, std::function<void()> action, QWidget *parent)
{
    auto *button = new PaintedButton(
        QSize(int(pinSymbolSize), int(pinSymbolSize)),
        [symbol](QPainter &painter, const QRectF &area, const QString &) {
            painter.drawImage(area.topLeft(), SymbolIcon::render(symbol, pinSymbolSize, Qt::white, painter.device()->devicePixelRatioF()));
        },
        std::move(action), parent);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

PinView::PinView(QImage image, std::function<void()> onClose, std::function<void()> onCopy, QWidget *parent)
    : QWidget(parent), m_image(std::move(image))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    m_bar = makeBar(std::move(onClose), std::move(onCopy));
    m_bar->hide();
}

QWidget *PinView::makeBar(std::function<void()> onClose, std::function<void()> onCopy)
{
    auto *bar = new ControlBar(this);
    auto *row = new QHBoxLayout(bar);
    row->setSpacing(barSpacing);
    row->setContentsMargins(barHorizontalPadding, barVerticalPadding, barHorizontalPadding, barVerticalPadding);
    row->addWidget(symbolButton(QStringLiteral("xmark.circle.fill"), L10n::string(QStringLiteral("pin.close")), std::move(onClose), bar));
    row->addWidget(symbolButton(QStringLiteral("doc.on.doc.fill"), L10n::string(QStringLiteral("common.copy")), std::move(onCopy), bar));
    m_slider = new QSlider(Qt::Horizontal, bar);
    m_slider->setRange(int(std::lround(minimumOpacity * sliderSteps)), sliderSteps);
    m_slider->setValue(sliderSteps);
    m_slider->setFixedWidth(sliderWidth);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_opacity = double(value) / sliderSteps;
        update();
    });
    row->addWidget(m_slider);
    bar->adjustSize();
    return bar;
}

void PinView::resizeEvent(QResizeEvent *)
{
    m_bar->adjustSize();
    m_bar->move((width() - m_bar->width()) / 2, barMargin);
}

void PinView::enterEvent(QEnterEvent *)
{
    setHovering(true);
}

void PinView::leaveEvent(QEvent *)
{
    setHovering(false);
}

void PinView::setHovering(bool hovering)
{
    m_hovering = hovering;
    m_bar->setVisible(hovering);
}

void PinView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull()) {
        const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.setOpacity(m_opacity);
        painter.drawImage(target, m_image);
        painter.setOpacity(1);
    }
    PanelShape::strokeInside(painter, rect(), borderRadius, PanelInk::white(0.15));
}

} // namespace tavrix
