#include "DAVev/Clipboard/ClipRow.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace tavrix {

namespace {

constexpr double spacing = 10;
constexpr double textSpacing = 2;
constexpr double trailingSpace = 4;
constexpr double markSize = 11;
constexpr double pinSize = 9;
constexpr double rowRadius = 10;
constexpr double thumbnailRadius = 6;

QFont previewFont()
{
    return PanelText::font(12.5, QFont::Normal);
}

QFont timeFont()
{
    return PanelText::font(10.5, QFont::Normal);
}

int maxLines(const ClipboardItem &item)
{
    return item.kind == ClipboardKind::image ? 1 : 2;
}

// The preview wrapped into at most `lines` lines, the last one cut with an ellipsis.
QStringList wrapped(const QString &text, double width, int lines)
{
    const QFontMetricsF metrics(previewFont());
    QTextLayout layout(text, previewFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (out.size() == lines - 1) {
            out << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

void drawSymbol(QPainter &painter, const QString &symbol, double size, const QColor &colour, const QPointF &centre, double angle = 0)
{
    const QImage image = SymbolIcon::render(symbol, size, colour, painter.device()->devicePixelRatioF());
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    painter.drawImage(QRectF(-size / 2, -size / 2, size, size), image);
    painter.restore();
}

void paintThumbnail(QPainter &painter, const QRectF &box, const ClipboardItem &item, const QImage &thumbnail)
{
    const QPainterPath shape = PanelShape::continuousRect(box, thumbnailRadius);
    if (item.kind == ClipboardKind::text) {
        painter.fillPath(shape, PanelInk::withOpacity(PanelInk::accent(), 0.12));
        drawSymbol(painter, QStringLiteral("doc.plaintext"), 16, PanelInk::accentBright(), box.center());
        return;
    }
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.15f));
    if (thumbnail.isNull())
        return;
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(box, thumbnail);
    painter.restore();
}

} // namespace

QString ClipRow::timeLabel(const QDateTime &created, const QDateTime &now)
{
    const QDateTime local = created.toLocalTime();
    const bool today = local.date() == now.toLocalTime().date();
    return local.toString(today ? QStringLiteral("HH:mm") : QStringLiteral("MM-dd HH:mm"));
}

QString ClipRow::shownPreview(const ClipboardItem &item)
{
    return item.preview.isEmpty() ? L("clip.item.empty") : item.preview;
}

QRectF ClipRow::previewRect(const QRectF &row)
{
    const double left = row.left() + horizontalInset + thumbnailSize.width() + spacing;
    const double right = row.right() - horizontalInset - markSize - trailingSpace - pinSize - trailingSpace;
    return QRectF(left, row.top() + verticalInset, std::max(0.0, right - left), row.height() - 2 * verticalInset);
}

int ClipRow::height(const ClipboardItem &item, int width)
{
    const QRectF text = previewRect(QRectF(0, 0, width, 100));
    const qsizetype lines = wrapped(shownPreview(item), text.width(), maxLines(item)).size();
    const double column = lines * QFontMetricsF(previewFont()).lineSpacing() + textSpacing + QFontMetricsF(timeFont()).lineSpacing();
    return int(std::ceil(std::max<double>(thumbnailSize.height(), column) + 2 * verticalInset));
}

void ClipRow::paint(QPainter &painter, const QRectF &rect, const ClipboardItem &item, bool selected, const QImage &thumbnail,
                    const QString &time)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath background = PanelShape::continuousRect(rect, rowRadius);
    painter.fillPath(background, selected ? PanelInk::withOpacity(PanelInk::accent(), 0.18) : PanelInk::surface());
    PanelShape::strokeInside(painter, rect, rowRadius, selected ? PanelInk::withOpacity(PanelInk::accent(), 0.46) : PanelInk::hairline());

    const QRectF box(rect.left() + horizontalInset, rect.center().y() - thumbnailSize.height() / 2.0, thumbnailSize.width(),
                     thumbnailSize.height());
    paintThumbnail(painter, box, item, thumbnail);

    const QRectF text = previewRect(rect);
    const QStringList lines = wrapped(shownPreview(item), text.width(), maxLines(item));
    const QFontMetricsF previewMetrics(previewFont());
    const double columnHeight = lines.size() * previewMetrics.lineSpacing() + textSpacing + QFontMetricsF(timeFont()).lineSpacing();
    double y = rect.center().y() - columnHeight / 2;
    painter.setFont(previewFont());
    painter.setPen(PanelInk::primary());
    for (const QString &line : lines) {
        painter.drawText(QRectF(text.left(), y, text.width(), previewMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += previewMetrics.lineSpacing();
    }
    painter.setFont(timeFont());
    painter.setPen(PanelInk::tertiary());
    painter.drawText(QRectF(text.left(), y + textSpacing, text.width(), QFontMetricsF(timeFont()).lineSpacing()),
                     Qt::AlignLeft | Qt::AlignVCenter, time);

    const QPointF mark(rect.right() - horizontalInset - markSize / 2, rect.center().y());
    drawSymbol(painter, item.kind == ClipboardKind::image ? QStringLiteral("photo") : QStringLiteral("textformat"), markSize,
               PanelInk::quaternary(), mark);
    if (item.pinned)
        drawSymbol(painter, QStringLiteral("pin.fill"), pinSize, PanelInk::accentBright(),
                   mark - QPointF(markSize / 2 + trailingSpace + pinSize / 2, 0), 45);
    painter.restore();
}

} // namespace tavrix
