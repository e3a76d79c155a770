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

    // Puts `text` in place of the selection, one undoable step, with the caret after it. A view
    // may take a long text over several turns of the event loop, `isFilling()` meanwhile; `text()`
    // is then already the whole result.
    virtual bool replaceSelection(const QString &text)
    {
        const Range range = selection();
        if (!replace(range, text))
            return false;
        select({range.location + text.size(), 0});
        return true;
    }
    // One undoable step like `replace` that selects `selection` once it is all in.
    virtual bool replaceAndSelect(Range range, const QString &text, Range selection)
    {
        if (!replace(range, text))
            return false;
        select(selection);
        return true;
    }
    virtual bool isFilling() const { return false; }
    // Puts in at once what is still to go in.
    virtual void finishFilling() {}

signals:
    // What was still to go in is in.
    void filled();
};

} // namespace tavrix
