#include "DAVev/UI/ToastView.h"

#include "DAVev/Panel/GlassContrast.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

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

double ToastView::layerOpacity()
{
    static const double opacity = [] {
        int hundredths = int(designedLayer * 100);
        const auto ground = [&] { return GlassContrast::over(QColor::fromRgbF(0, 0, 0, float(hundredths / 100.0)), Qt::white); };
        while (hundredths < 100 && GlassContrast::contrast(Qt::white, ground()) < GlassContrast::primaryMinimum)
            ++hundredths;
        return hundredths / 100.0;
    }();
    return opacity;
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    // No backdrop blur on X11: the dark layer carries the contrast on its own.
    painter.fillPath(PanelShape::capsule(shape), QColor::fromRgbF(0, 0, 0, float(layerOpacity())));
    PanelShape::strokeInside(painter, shape, PanelShape::capsuleRadius(shape), PanelInk::white(0.14));

    const double left = horizontalMargin;
    painter.drawImage(QPointF(left, shape.center().y() - symbolSize / 2), SymbolIcon::render(m_systemImage, symbolSize, Qt::white, devicePixelRatioF()));
    painter.setPen(Qt::white);
    const double textLeft = left + symbolSize + spacing;
    painter.drawText(QRectF(textLeft, 0, shape.width() - textLeft, shape.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_text);
}

} // namespace tavrix
