#include "DAVev/UI/ToastView.h"

#include "DAVev/Panel/GlassContrast.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

constexpr double symbolSize = 15;
constexpr double spacing = 8;
constexpr double horizontalMargin = 18;
constexpr double verticalMargin = 12;
constexpr double designedLayer = 0.45;

QFont textFont()
{
    return PanelText::font(14, QFont::Medium);
}

} // namespace

ToastView::ToastView(QString text, QString systemImage, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_systemImage(std::move(systemImage))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(textFont());
}

QSize ToastView::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double width = horizontalMargin * 2 + symbolSize + spacing + metrics.horizontalAdvance(m_text);
    const double height = verticalMargin * 2 + std::max(symbolSize, metrics.height());
    return {int(std::ceil(width)), int(std::ceil(height))};
}

double ToastView::layerOpacity(bool seeThrough)
{
    const auto layer = [](int hundredths) { return QColor::fromRgbF(0, 0, 0, float(hundredths / 100.0)); };
    static const int readable = [&] {
        int hundredths = int(designedLayer * 100);
        while (hundredths < 100 && GlassContrast::contrast(Qt::white, GlassContrast::over(layer(hundredths), Qt::white)) < GlassContrast::primaryMinimum)
            ++hundredths;
        return hundredths;
    }();
    static const int quiet = [&] {
        int hundredths = readable;
        while (hundredths < 100
               && GlassContrast::contrast(GlassContrast::over(layer(hundredths), Qt::white), GlassContrast::over(layer(hundredths), Qt::black))
                      > GlassContrast::showThroughMaximum)
            ++hundredths;
        return hundredths;
    }();
    return (seeThrough ? quiet : readable) / 100.0;
}

bool ToastView::seesThrough() const
{
    if (const auto *window = qobject_cast<const platform::OverrideRedirectWindow *>(this->window()))
        return !window->drawsOpaque();
    return platform::CompositorWatch::shared().isPresent();
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    // No backdrop blur on X11: the dark layer carries the contrast on its own.
    painter.fillPath(PanelShape::capsule(shape), QColor::fromRgbF(0, 0, 0, float(layerOpacity(seesThrough()))));
    PanelShape::strokeInside(painter, shape, PanelShape::capsuleRadius(shape), PanelInk::white(0.14));

    const double left = horizontalMargin;
    painter.drawImage(QPointF(left, shape.center().y() - symbolSize / 2), SymbolIcon::render(m_systemImage, symbolSize, Qt::white, devicePixelRatioF()));
    painter.setPen(Qt::white);
    const double textLeft = left + symbolSize + spacing;
    painter.drawText(QRectF(textLeft, 0, shape.width() - textLeft, shape.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_text);
}

} // namespace tavrix
