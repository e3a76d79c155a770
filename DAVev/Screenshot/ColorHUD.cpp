#include "DAVev/Screenshot/ColorHUD.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/StringFormat.h"
#include "DAVev/Panel/GlassContrast.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double inset = 16;
constexpr double sectionSpacing = 13;
constexpr double swatchSize = 56;
constexpr double swatchRadius = 14;
constexpr double headerSpacing = 14;
constexpr double titleSpacing = 2;
constexpr double hudRowSpacing = 6;
constexpr double rowHorizontalInset = 11;
constexpr double rowVerticalInset = 8;
constexpr double rowRadius = 9;
constexpr double rowFill = 0.05;
constexpr double rowItemSpacing = 10;
constexpr double labelWidth = 30;
constexpr double valueSymbolSize = 12;
constexpr double confirmationSpacing = 5;
constexpr double checkSize = 11;
constexpr double cornerRadius = 16;
constexpr double shadowRadius = 8;
constexpr double shadowDrop = 3;

QFont pickedFont()
{
    return PanelText::font(11, QFont::Normal);
}
QFont hexFont()
{
    return PanelText::monospace(22, QFont::DemiBold);
}
QFont labelFont()
{
    return PanelText::font(10, QFont::DemiBold);
}
QFont valueFont()
{
    return PanelText::monospace(12);
}
QFont confirmationFont()
{
    return PanelText::font(11, QFont::Normal);
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

// A soft shadow: the shape again and again, a little wider each time and fainter, so the
// layers add up to the opacity asked for at the shape's edge and fade out over the radius.
void paintShadow(QPainter &painter, const QRectF &shape, double radius, double opacity)
{
    constexpr int layers = 8;
    const QRectF dropped = shape.translated(0, shadowDrop);
    for (int layer = layers; layer >= 1; --layer) {
        const double grow = shadowRadius * layer / layers;
        painter.fillPath(PanelShape::continuousRect(dropped.adjusted(-grow, -grow, grow, grow), radius + grow),
                         QColor::fromRgbF(0, 0, 0, float(opacity / layers)));
    }
}

} // namespace

ColorHUD::ColorHUD(ColorInfo info, std::function<void(const QString &)> onCopy, QColor accent, QWidget *parent)
    : QWidget(parent), m_info(std::move(info)), m_onCopy(std::move(onCopy)), m_accent(std::move(accent))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

double ColorHUD::fillOpacity()
{
    // The rows are the lightest ground of the HUD: their white lies over the layer as a tint
    // of the panels' glass would.
    const QColor rowTint = PanelInk::white(rowFill / GlassContrast::tintOpacity);
    return std::max(designedFill, GlassContrast::fillOpacity(rowTint));
}

QString ColorHUD::confirmation() const
{
    return StringFormat::format(L10n::string(QStringLiteral("color.copied")), {m_copied.value_or(m_info.hex)});
}

double ColorHUD::rowHeight() const
{
    return rowVerticalInset * 2 + std::max({lineHeight(labelFont()), lineHeight(valueFont()), valueSymbolSize});
}

QRectF ColorHUD::headerRect() const
{
    return {inset, inset, width - 2 * inset, swatchSize};
}

QRectF ColorHUD::rowRect(int index) const
{
    const double top = headerRect().bottom() + sectionSpacing + index * (rowHeight() + hudRowSpacing);
    return {inset, top, width - 2 * inset, rowHeight()};
}

double ColorHUD::confirmationTop() const
{
    return rowRect(1).bottom() + sectionSpacing;
}

QSize ColorHUD::sizeHint() const
{
    const double height = confirmationTop() + std::max(lineHeight(confirmationFont()), checkSize) + inset;
    return {int(width), int(std::ceil(height))};
}

QRegion ColorHUD::outline() const
{
    return QRegion(PanelShape::continuousRect(rect(), cornerRadius).toFillPolygon().toPolygon());
}

QList<ColorHUD::Target> ColorHUD::targets() const
{
    return {{headerRect(), m_info.hex}, {rowRect(0), m_info.rgb}, {rowRect(1), m_info.hsb}};
}

void ColorHUD::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (const Target &target : targets()) {
        if (target.area.contains(event->position())) {
            m_copied = target.value;
            update();
            if (m_onCopy)
                m_onCopy(target.value);
            return;
        }
    }
}

void ColorHUD::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    // No backdrop blur on X11: the dark layer alone carries the contrast, raised as the panels'
    // glass is until the labels read over a white window too.
    painter.fillPath(PanelShape::continuousRect(shape, cornerRadius), QColor::fromRgbF(0, 0, 0, float(fillOpacity())));
    paintHeader(painter);
    paintRow(painter, rowRect(0), QStringLiteral("RGB"), m_info.rgb);
    paintRow(painter, rowRect(1), QStringLiteral("HSB"), m_info.hsb);
    paintConfirmation(painter);
    PanelShape::strokeInside(painter, shape, cornerRadius, PanelInk::white(0.14));
}

void ColorHUD::paintHeader(QPainter &painter) const
{
    const QRectF header = headerRect();
    const QRectF swatch(header.topLeft(), QSizeF(swatchSize, swatchSize));
    paintShadow(painter, swatch, swatchRadius, 0.3);
    painter.fillPath(PanelShape::continuousRect(swatch, swatchRadius), m_info.swatch);
    const QColor border = m_info.isLight ? QColor::fromRgbF(0, 0, 0, 0.3f) : PanelInk::white(0.28);
    PanelShape::strokeInside(painter, swatch, swatchRadius, border, 1.5);

    const double left = swatch.right() + headerSpacing;
    const double textHeight = lineHeight(pickedFont()) + titleSpacing + lineHeight(hexFont());
    const double top = header.center().y() - textHeight / 2;
    painter.setFont(pickedFont());
    painter.setPen(PanelInk::white(0.4));
    painter.drawText(QRectF(left, top, header.right() - left, lineHeight(pickedFont())), Qt::AlignLeft | Qt::AlignVCenter,
                     L10n::string(QStringLiteral("color.picked")));
    painter.setFont(hexFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left, top + lineHeight(pickedFont()) + titleSpacing, header.right() - left, lineHeight(hexFont())),
                     Qt::AlignLeft | Qt::AlignVCenter, m_info.hex);
}

void ColorHUD::paintRow(QPainter &painter, const QRectF &area, const QString &label, const QString &value) const
{
    painter.fillPath(PanelShape::continuousRect(area, rowRadius), PanelInk::white(rowFill));
    const QRectF content = area.adjusted(rowHorizontalInset, rowVerticalInset, -rowHorizontalInset, -rowVerticalInset);
    painter.setFont(labelFont());
    painter.setPen(PanelInk::white(0.4));
    painter.drawText(QRectF(content.left(), content.top(), labelWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    const double valueLeft = content.left() + labelWidth + rowItemSpacing;
    const double symbolLeft = content.right() - valueSymbolSize;
    painter.setFont(valueFont());
    painter.setPen(PanelInk::white(0.85));
    painter.drawText(QRectF(valueLeft, content.top(), symbolLeft - rowItemSpacing - valueLeft, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, value);
    painter.drawImage(QPointF(symbolLeft, content.center().y() - valueSymbolSize / 2),
                      SymbolIcon::render(QStringLiteral("doc.on.doc"), valueSymbolSize, PanelInk::white(0.4), devicePixelRatioF()));
}

void ColorHUD::paintConfirmation(QPainter &painter) const
{
    const QString text = confirmation();
    const double textWidth = QFontMetricsF(confirmationFont()).horizontalAdvance(text);
    const double height = std::max(lineHeight(confirmationFont()), checkSize);
    const double left = width / 2 - (checkSize + confirmationSpacing + textWidth) / 2;
    const double top = confirmationTop();
    painter.drawImage(QPointF(left, top + height / 2 - checkSize / 2),
                      SymbolIcon::render(QStringLiteral("checkmark"), checkSize, m_accent, devicePixelRatioF()));
    painter.setFont(confirmationFont());
    painter.setPen(m_accent);
    painter.drawText(QRectF(left + checkSize + confirmationSpacing, top, textWidth + 1, height), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace tavrix
