#pragma once

#include <QObject>
#include <QString>

namespace tavrix {

// The source text view as the editing commands see it. Positions and lengths count UTF-16
// units of `text()`, whose lines end with "\n".
class TextBuffer : public QObject {
    Q_OBJECT
public:
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;

        qsizetype end() const { return location + length; }
        bool operator==(const Range &) const = default;
    };

    using QObject::QObject;

    virtual QString text() const = 0;
    virtual Range selection() const = 0;
    // One undoable step. False when the view refuses the change (a read-only view does); the
    // text is then as it was.
    virtual bool replace(Range range, const QString &text) = 0;
    // Kept inside the text.
    virtual void select(Range range) = 0;
    // Takes the keyboard focus when the view is shown in a window.
    virtual void focus() = 0;
    // Brings the line of `position` near the top of the view.
    virtual void revealNearTop(qsizetype position) = 0;
};

} // namespace tavrix
