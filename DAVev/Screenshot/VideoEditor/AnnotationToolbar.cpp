#include "DAVev/Screenshot/VideoEditor/AnnotationToolbar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <array>
#include <cmath>

namespace tavrix {

namespace {

constexpr double barPaddingX = 12;
constexpr double barPaddingY = 7;
constexpr double barSpacing = 8;
constexpr double barRadius = 10;
constexpr QSizeF tileSize{30, 26};
constexpr double tileRadius = 7;
constexpr double swatchSize = 18;
constexpr double toolSymbolSize = 15;
constexpr double capsuleWidth = 20;
constexpr QSizeF dividerSize{1, 20};

const std::array<VideoTool, 6> barTools{VideoTool::select, VideoTool::rectangle, VideoTool::arrow,
                                        VideoTool::pen,    VideoTool::text,      VideoTool::mosaic};
const std::array<StrokeThickness, 3> barThicknesses{StrokeThickness::thin, StrokeThickness::medium, StrokeThickness::thick};

QString toolSymbol(VideoTool tool)
{
    switch (tool) {
    case VideoTool::select:
        return QStringLiteral("cursorarrow");
    case VideoTool::rectangle:
        return QStringLiteral("rectangle");
    case VideoTool::arrow:
        return QStringLiteral("arrow.up.right");
    case VideoTool::pen:
        return QStringLiteral("pencil.tip");
    case VideoTool::text:
        return QStringLiteral("character");
    case VideoTool::mosaic:
        return QStringLiteral("square.grid.3x3.fill");
    }
    return {};
}

bool usesThickness(VideoTool tool)
{
    return tool == VideoTool::rectangle || tool == VideoTool::arrow || tool == VideoTool::pen || tool == VideoTool::text;
}

double itemWidth(AnnotationToolbar::Item item)
{
    switch (item) {
    case AnnotationToolbar::Item::divider:
        return dividerSize.width();
    case AnnotationToolbar::Item::swatch:
        return swatchSize;
    default:
        return tileSize.width();
    }
}

} // namespace

AnnotationToolbar::AnnotationToolbar(VideoEditorState &state, Actions actions, QWidget *parent)
    : QWidget(parent), m_state(state), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("annotationToolbar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

std::vector<AnnotationToolbar::Control> AnnotationToolbar::controls() const
{
    std::vector<Item> items;
    std::vector<int> indexes;
    const auto add = [&](Item item, int count) {
        for (int index = 0; index < count; ++index) {
            items.push_back(item);
            indexes.push_back(index);
        }
    };
    add(Item::tool, int(barTools.size()));
    if (supportsColor(m_state.tool)) {
        add(Item::divider, 1);
        add(Item::swatch, int(RGBAColor::palette.size()));
    }
    if (usesThickness(m_state.tool)) {
        add(Item::divider, 1);
        add(Item::thickness, int(barThicknesses.size()));
    }
    add(Item::divider, 1);
    add(Item::undo, 1);
    add(Item::clear, 1);
    if (m_state.selectedID)
        add(Item::remove, 1);
    std::vector<Control> laid;
    const double middle = barPaddingY + tileSize.height() / 2;
    double x = barPaddingX;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const double width = itemWidth(items[at]);
        const double height = items[at] == Item::divider ? dividerSize.height()
                              : items[at] == Item::swatch ? swatchSize
                                                          : tileSize.height();
        laid.push_back({items[at], indexes[at], QRectF(x, middle - height / 2, width, height)});
        x += width + barSpacing;
    }
    return laid;
}

QSize AnnotationToolbar::sizeHint() const
{
    const std::vector<Control> laid = controls();
    return QSize(int(std::ceil(laid.back().rect.right() + barPaddingX)), int(tileSize.height() + 2 * barPaddingY));
}

void AnnotationToolbar::refresh()
{
    setFixedSize(sizeHint());
    update();
}

void AnnotationToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row = rect();
    painter.fillPath(PanelShape::continuousRect(row, barRadius), QColor(20, 20, 22, 190));
    PanelShape::strokeInside(painter, row, barRadius, PanelInk::white(0.08));
    for (const Control &control : controls())
        paintControl(painter, control);
}

void AnnotationToolbar::paintTile(QPainter &painter, const QRectF &rect, bool current) const
{
    painter.fillPath(PanelShape::continuousRect(rect, tileRadius), current ? PanelInk::accent() : PanelInk::white(0.08));
}

void AnnotationToolbar::paintControl(QPainter &painter, const Control &control) const
{
    const QRectF &rect = control.rect;
    const double ratio = devicePixelRatioF();
    const auto symbol = [&](const QString &name, const QColor &colour) {
        QRectF target(QPointF(), QSizeF(toolSymbolSize, toolSymbolSize));
        target.moveCenter(rect.center());
        painter.drawImage(target, SymbolIcon::render(name, toolSymbolSize, colour, ratio));
    };
    switch (control.item) {
    case Item::tool: {
        const bool current = barTools[control.index] == m_state.tool;
        paintTile(painter, rect, current);
        symbol(toolSymbol(barTools[control.index]), current ? QColor(Qt::white) : PanelInk::primary());
        return;
    }
    case Item::divider:
        painter.fillRect(rect, PanelInk::white(0.12));
        return;
    case Item::swatch: {
        const RGBAColor &colour = RGBAColor::palette[std::size_t(control.index)];
        painter.setPen(QPen(PanelInk::white(0.25), 0.5));
        painter.setBrush(colour.toQColor());
        painter.drawEllipse(rect.adjusted(0.25, 0.25, -0.25, -0.25));
        if (colour == m_state.color) {
            // The ring's outer edge lies 2 outside the circle, 2.5 wide inwards.
            painter.setPen(QPen(PanelInk::accent(), 2.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(rect.adjusted(-2 + 1.25, -2 + 1.25, 2 - 1.25, 2 - 1.25));
        }
        return;
    }
    case Item::thickness: {
        const StrokeThickness thickness = barThicknesses[std::size_t(control.index)];
        const bool current = thickness == m_state.thickness;
        paintTile(painter, rect, current);
        const double height = strokeWidth(thickness);
        QRectF capsule(QPointF(), QSizeF(capsuleWidth, height));
        capsule.moveCenter(rect.center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(current ? QColor(Qt::white) : PanelInk::white(0.80));
        painter.drawRoundedRect(capsule, height / 2, height / 2);
        return;
    }
    case Item::undo:
        symbol(QStringLiteral("arrow.uturn.backward"), PanelInk::primary());
        return;
    case Item::clear:
        symbol(QStringLiteral("trash"), PanelInk::primary());
        return;
    case Item::remove:
        symbol(QStringLiteral("xmark.circle.fill"), PanelInk::primary());
        return;
    }
}

void AnnotationToolbar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (const Control &control : controls()) {
        if (control.item != Item::divider && control.rect.contains(event->position())) {
            activate(control);
            return;
        }
    }
}

void AnnotationToolbar::activate(const Control &control)
{
    switch (control.item) {
    case Item::tool:
        m_actions.onTool(barTools[control.index]);
        break;
    case Item::swatch:
        m_state.color = RGBAColor::palette[std::size_t(control.index)];
        break;
    case Item::thickness:
        m_state.thickness = barThicknesses[std::size_t(control.index)];
        break;
    case Item::undo:
        m_actions.onUndo();
        break;
    case Item::clear:
        m_actions.onClear();
        break;
    case Item::remove:
        m_actions.onDelete();
        break;
    case Item::divider:
        return;
    }
    refresh();
}

QString AnnotationToolbar::toolTipOf(const Control &control) const
{
    switch (control.item) {
    case Item::tool:
        return label(barTools[control.index]);
    case Item::thickness:
        return label(barThicknesses[std::size_t(control.index)]);
    case Item::undo:
        return L(QStringLiteral("common.undo"));
    case Item::clear:
        return L(QStringLiteral("common.clear"));
    case Item::remove:
        return L(QStringLiteral("video.help.deleteSel"));
    case Item::divider:
    case Item::swatch:
        return {};
    }
    return {};
}

bool AnnotationToolbar::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    for (const Control &control : controls()) {
        if (control.rect.contains(help->pos())) {
            const QString tip = toolTipOf(control);
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, this, control.rect.toRect());
                return true;
            }
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace tavrix
