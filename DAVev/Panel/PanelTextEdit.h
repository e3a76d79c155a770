#pragma once

#include "DAVev/Core/TextBound.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace tavrix {

// The plain-text editor of every panel and window. A paste (Ctrl+V, the menu, a middle click)
// or a drop reads the offer once and inserts what it held then, or nothing: another program's
// offer is asked anew at every read, its owner may leave between two reads, and an offer whose
// owner has left lists no formats, on which Qt's own insertion fails outright.
class PanelTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PanelTextEdit(QWidget *parent = nullptr);

    // Among the formats to hold: the offer's image, in whatever format it comes.
    static inline const QString imageFormat = QStringLiteral("application/x-qt-image");

    // A copy of `offer`, each part read once: its text, and the data of those of `formats` it
    // offers. Empty when it offered none of them.
    static std::unique_ptr<QMimeData> hold(const QMimeData &offer, const QStringList &formats = {});

    // The formats besides text that insertHeld reads.
    virtual QStringList heldFormats() const { return {}; }

    // Text pasted or dropped that would take the text past `bound` is not taken; `onRefused`
    // hears which bound it would have passed.
    void setBound(TextBound bound, std::function<void(TextBound::Excess)> onRefused)
    {
        m_bound = bound;
        m_onRefused = std::move(onRefused);
    }

protected:
    void insertFromMimeData(const QMimeData *source) final;
    // Inserts what the offer held (never empty); by default its text, as Qt does, within the bound.
    virtual void insertHeld(const QMimeData &held);
    // Whether `inserted` may take the selection's place within the bound; the refusal hears
    // why not.
    bool admits(const QString &inserted);
    // The text the bound measures, which the cursor's positions index.
    virtual QString boundedText() const { return document()->toRawText(); }

private:
    std::optional<TextBound> m_bound;
    std::function<void(TextBound::Excess)> m_onRefused;
};

} // namespace tavrix
