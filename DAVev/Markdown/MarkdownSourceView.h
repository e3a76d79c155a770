#pragma once

#include "DAVev/Markdown/TextBuffer.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QWidget>

#include <optional>

class QTextDocument;

namespace tavrix {

namespace platform {
class Scheduler;
}
class MDEditingBridge;
class MDLineChannel;
class MarkdownFindBar;
class MarkdownModel;
class MarkdownSettings;
class MarkdownTextView;
class QtTextBuffer;
struct MarkdownSourceSnapshot;

// The source pane: the text view with the find bar beneath it. Typing goes to the model at
// once; a text the model replaces itself comes back once per revision with the caret kept.
// The top line is reported to the preview's channel, and the preview's requests scroll here
// once each, without echoing back.
class MarkdownSourceView : public QWidget {
    Q_OBJECT
public:
    using Range = TextBuffer::Range;

    static constexpr double echoWindow = 0.25;
    static constexpr double reportThreshold = 0.03;
    static constexpr double highlightDelay = 0.12;
    // Longer texts are highlighted around the viewport, and again after each scroll.
    static constexpr qsizetype scrollHighlightLimit = 40000;

    MarkdownSourceView(MarkdownModel &model, MarkdownSettings &settings, MDEditingBridge &bridge, MDLineChannel &s2p,
                       MDLineChannel &p2s, platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~MarkdownSourceView() override;

    MarkdownTextView &textView() const { return *m_text; }
    QtTextBuffer &buffer() const { return *m_buffer; }
    MarkdownFindBar &findBar() const { return *m_findBar; }

    // Applies a revision not applied yet: true when it was new.
    bool synchronize(const MarkdownSourceSnapshot &snapshot);
    // The fractional line at the top of the pane: the top block plus the share of its wrapped
    // lines above the top.
    double topLine() const;
    // Puts the visual line nearest `line` at the top; not reported for the echo window.
    void scrollSource(double line);

    // Where a selection goes when `oldText` becomes `newText`: unchanged surroundings keep it,
    // a changed middle holds it, whole characters are never split.
    static Range rebasedSelection(Range old, const QString &oldText, const QString &newText);

    // Three visible heights around the viewport, or none (the whole text) for a text of at most
    // 100,000 units.
    std::optional<Range> visibleHighlightRange() const;

private:
    void followDocument(QTextDocument &document);
    void forwardTextChange();
    void reportScroll();
    void followRequest();
    void applyAppearance();
    void scheduleHighlight();
    void highlight();

    MarkdownModel &m_model;
    MarkdownSettings &m_settings;
    MDLineChannel &m_s2p;
    MDLineChannel &m_p2s;
    platform::Scheduler &m_scheduler;
    MarkdownTextView *m_text;
    QtTextBuffer *m_buffer;
    MarkdownFindBar *m_findBar;
    quint64 m_appliedRevision;
    bool m_applyingSnapshot = false;
    double m_lastLine = -1;
    qint64 m_lastAppliedGeneration = -1;
    double m_suppressEchoUntil = 0;
    platform::TimerHandle m_highlightWork;
};

} // namespace tavrix
