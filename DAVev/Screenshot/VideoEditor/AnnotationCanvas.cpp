#include "DAVev/Screenshot/VideoEditor/AnnotationCanvas.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double selectionMargin = 6;
constexpr double smallestShape = 0.01;
constexpr double fieldMinimumWidth = 140;

double clampUnit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

QPointF clampPoint(QPointF point)
{
    return {clampUnit(point.x()), clampUnit(point.y())};
}

QString committedLine(const VideoAnnotation &annotation, QSizeF size)
{
    QStringList points;
    for (const QPointF &point : annotation.points)
        points << QString::asprintf("%.3f,%.3f", point.x(), point.y());
    return QStringLiteral("committed kind=%1 pts=%2 canvas=%3x%4")
        .arg(VideoAnnotation::kindName(annotation.kind), points.join(QLatin1Char(' ')))
        .arg(static_cast<long long>(size.width()))
        .arg(static_cast<long long>(size.height()));
}

} // namespace

AnnotationCanvas::AnnotationCanvas(VideoEditorState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("annotationCanvas"));
    m_field->setObjectName(QStringLiteral("annotationText"));
    m_field->setFrame(false);
    LineFieldBound::apply(*m_field);
    // The text is typed where it will be drawn, over the picture.
    QPalette clear = m_field->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(clear);
    followLanguage();
    m_field->installEventFilter(this);
    m_field->hide();
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (VideoAnnotation *typed = find(m_state.editingTextID)) {
            typed->text = text;
            changed();
        }
    });
}

void AnnotationCanvas::followLanguage()
{
    m_field->setPlaceholderText(L(QStringLiteral("video.text.placeholder")));
}

QPointF AnnotationCanvas::normalised(QPointF location) const
{
    const double x = width() > 1 ? location.x() / width() : location.x();
    const double y = height() > 1 ? location.y() / height() : location.y();
    return clampPoint({x, y});
}

VideoAnnotation *AnnotationCanvas::find(const std::optional<QUuid> &id)
{
    if (!id)
        return nullptr;
    const auto found = std::find_if(m_state.annotations.begin(), m_state.annotations.end(),
                                    [&id](const VideoAnnotation &annotation) { return annotation.id == *id; });
    return found == m_state.annotations.end() ? nullptr : &*found;
}

std::optional<QUuid> AnnotationCanvas::topHit(QPointF point) const
{
    for (auto annotation = m_state.annotations.rbegin(); annotation != m_state.annotations.rend(); ++annotation) {
        const QRectF box = VideoAnnotationRenderer::normalizedBBox(*annotation, size())
                               .adjusted(-hitTolerance, -hitTolerance, hitTolerance, hitTolerance);
        if (box.contains(point))
            return annotation->id;
    }
    return std::nullopt;
}

std::vector<VideoAnnotation> AnnotationCanvas::renderList() const
{
    std::vector<VideoAnnotation> shown;
    for (const VideoAnnotation &annotation : m_state.annotations)
        if (annotation.id != m_state.editingTextID)
            shown.push_back(annotation);
    if (m_draft)
        shown.push_back(*m_draft);
    return shown;
}

void AnnotationCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressAt = event->position();
    m_startNorm = normalised(m_pressAt);
    begin(*m_startNorm);
    update(*m_startNorm);
}

void AnnotationCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed)
        update(normalised(event->position()));
}

void AnnotationCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    update(normalised(event->position()));
    end(event->position() - m_pressAt);
    m_startNorm.reset();
    m_moveBase.reset();
}

void AnnotationCanvas::begin(QPointF start)
{
    switch (m_state.tool) {
    case VideoTool::select:
        if (const std::optional<QUuid> hit = topHit(start)) {
            m_state.selectedID = hit;
            m_moveBase = find(hit)->points;
        } else {
            m_state.selectedID.reset();
        }
        changed();
        return;
    case VideoTool::text:
        return;
    case VideoTool::rectangle:
    case VideoTool::arrow:
    case VideoTool::mosaic:
    case VideoTool::pen:
        break;
    }
    VideoAnnotation draft;
    draft.kind = m_state.tool == VideoTool::rectangle ? VideoAnnotation::Kind::rectangle
                 : m_state.tool == VideoTool::arrow   ? VideoAnnotation::Kind::arrow
                 : m_state.tool == VideoTool::mosaic  ? VideoAnnotation::Kind::mosaic
                                                      : VideoAnnotation::Kind::pen;
    draft.points = draft.kind == VideoAnnotation::Kind::pen ? std::vector{start} : std::vector{start, start};
    draft.color = m_state.color;
    draft.thickness = m_state.thickness;
    m_draft = draft;
}

// Each move starts again from where the drag began, so a shape flattened against an edge takes
// its form back within the same drag.
void AnnotationCanvas::update(QPointF point)
{
    if (m_draft) {
        if (m_draft->kind == VideoAnnotation::Kind::pen)
            m_draft->points.push_back(clampPoint(point));
        else if (m_draft->kind != VideoAnnotation::Kind::text)
            m_draft->points = {m_draft->points.empty() ? point : m_draft->points.front(), clampPoint(point)};
        QWidget::update();
        return;
    }
    if (m_state.tool != VideoTool::select || !m_moveBase || !m_startNorm)
        return;
    VideoAnnotation *moved = find(m_state.selectedID);
    if (!moved)
        return;
    const QPointF delta = point - *m_startNorm;
    moved->points.clear();
    for (const QPointF &base : *m_moveBase)
        moved->points.push_back(clampPoint(base + delta));
    changed();
}

void AnnotationCanvas::end(QPointF translation)
{
    if (!m_draft) {
        if (m_state.tool == VideoTool::text && std::abs(translation.x()) + std::abs(translation.y()) <= textClickReach && m_startNorm)
            placeText(*m_startNorm);
        return;
    }
    commitDraft();
}

void AnnotationCanvas::commitDraft()
{
    const VideoAnnotation draft = *std::exchange(m_draft, std::nullopt);
    const QRectF rect = draft.rect();
    const bool large = draft.kind == VideoAnnotation::Kind::pen ? draft.points.size() >= 2
                                                                : rect.width() + rect.height() > smallestShape;
    if (!large) {
        QWidget::update();
        return;
    }
    m_state.annotations.push_back(draft);
    m_state.selectedID = draft.id;
    Log::event(QStringLiteral("videoedit"), committedLine(draft, size()));
    changed();
}

void AnnotationCanvas::placeText(QPointF at)
{
    VideoAnnotation text;
    text.kind = VideoAnnotation::Kind::text;
    text.points = {at};
    text.color = m_state.color;
    text.thickness = m_state.thickness;
    m_state.annotations.push_back(text);
    m_state.selectedID = text.id;
    m_state.editingTextID = text.id;
    changed();
}

void AnnotationCanvas::commitText(const QUuid &id)
{
    std::erase_if(m_state.annotations,
                  [&id](const VideoAnnotation &annotation) { return annotation.id == id && annotation.text.isEmpty(); });
    m_state.editingTextID.reset();
    changed();
}

bool AnnotationCanvas::eventFilter(QObject *watched, QEvent *event)
{
    // Return ends the typing here and never reaches Save.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_state.editingTextID) {
            commitText(*m_state.editingTextID);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AnnotationCanvas::changed()
{
    refresh();
    if (onChanged)
        onChanged();
}

void AnnotationCanvas::refresh()
{
    placeField();
    QWidget::update();
}

void AnnotationCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeField();
}

void AnnotationCanvas::placeField()
{
    const VideoAnnotation *typed = find(m_state.editingTextID);
    if (!typed) {
        if (m_field->isVisible()) {
            m_field->hide();
            setFocus();
        }
        return;
    }
    const double fontSize = VideoAnnotationRenderer::fontSize(typed->thickness, height());
    const QPointF at = typed->points.empty() ? QPointF() : typed->points.front();
    m_field->setFont(VideoAnnotationRenderer::font(typed->thickness, height()));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, typed->color.toQColor());
    m_field->setPalette(palette);
    m_field->setGeometry(QRectF(at.x() * width(), at.y() * height(), std::max(0.4 * width(), fieldMinimumWidth),
                                std::ceil(1.3 * fontSize))
                             .toRect());
    if (m_field->text() != typed->text)
        m_field->setText(typed->text);
    if (!m_field->isVisible()) {
        m_field->show();
        m_field->setFocus();
    }
}

void AnnotationCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<VideoAnnotation> shown = renderList();
    paintMosaics(painter, shown);
    VideoAnnotationRenderer::paint(painter, shown, size());
    paintSelection(painter);
}

void AnnotationCanvas::paintMosaics(QPainter &painter, const std::vector<VideoAnnotation> &shown) const
{
    const QSizeF canvas = size();
    for (const VideoAnnotation &mosaic : shown) {
        if (mosaic.kind != VideoAnnotation::Kind::mosaic)
            continue;
        const QRectF rect = mosaic.rect();
        const QRectF area(rect.x() * canvas.width(), rect.y() * canvas.height(), rect.width() * canvas.width(),
                          rect.height() * canvas.height());
        painter.save();
        painter.setClipRect(area);
        if (!m_state.mosaicPreview.isNull()) {
            painter.drawImage(QRectF(QPointF(), canvas), m_state.mosaicPreview);
        } else {
            painter.fillRect(area, QColor(255, 255, 255, qRound(255 * 0.22)));
            painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.30)), 6));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area);
        }
        painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.35)), 1));
        painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
    }
}

void AnnotationCanvas::paintSelection(QPainter &painter) const
{
    if (m_state.tool != VideoTool::select || !m_state.selectedID)
        return;
    const auto selected = std::find_if(m_state.annotations.begin(), m_state.annotations.end(),
                                       [this](const VideoAnnotation &annotation) { return annotation.id == *m_state.selectedID; });
    if (selected == m_state.annotations.end())
        return;
    const QRectF box = VideoAnnotationRenderer::normalizedBBox(*selected, size());
    const QRectF shown(box.x() * width(), box.y() * height(), box.width() * width(), box.height() * height());
    const QRectF frame = shown.adjusted(-selectionMargin, -selectionMargin, selectionMargin, selectionMargin);
    painter.fillRect(frame, QColor(255, 255, 255, qRound(255 * 0.06)));
    QPen dashes(Qt::white, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashes.setDashPattern({4, 3});
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tavrix
