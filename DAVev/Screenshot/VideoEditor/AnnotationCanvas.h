#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoEditorState.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace tavrix {

// The layer over the playing picture: draws new annotations with the current tool, places and
// types texts, and moves the selected annotation with the select tool. Every decision is
// written into the editor's state; the canvas keeps only the gesture in progress. Its own
// rectangle is the whole frame.
class AnnotationCanvas final : public QWidget {
public:
    static constexpr double hitTolerance = 0.02;
    static constexpr double textClickReach = 4;

    explicit AnnotationCanvas(VideoEditorState &state, QWidget *parent = nullptr);

    // The topmost annotation whose box, grown by the tolerance, holds the normalised point.
    std::optional<QUuid> topHit(QPointF normalised) const;
    // Ends the typing of a text: an empty one is removed.
    void commitText(const QUuid &id);
    // The annotations drawn as pictures: all but the text being typed, then the shape being drawn.
    std::vector<VideoAnnotation> renderList() const;
    QLineEdit *textField() const { return m_field; }
    // Shows the state as it now stands.
    void refresh();
    // The placeholder of the text field in the language now chosen.
    void followLanguage();

    // After every change the canvas writes into the state.
    std::function<void()> onChanged;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointF normalised(QPointF location) const;
    void begin(QPointF start);
    void update(QPointF point);
    void end(QPointF translation);
    void commitDraft();
    void placeText(QPointF at);
    void placeField();
    void paintMosaics(QPainter &painter, const std::vector<VideoAnnotation> &shown) const;
    void paintSelection(QPainter &painter) const;
    VideoAnnotation *find(const std::optional<QUuid> &id);
    void changed();

    VideoEditorState &m_state;
    QLineEdit *m_field;
    std::optional<VideoAnnotation> m_draft;
    std::optional<std::vector<QPointF>> m_moveBase;
    std::optional<QPointF> m_startNorm;
    QPointF m_pressAt;
    bool m_pressed = false;
};

} // namespace tavrix
