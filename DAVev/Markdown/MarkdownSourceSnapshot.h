#pragma once

#include <QString>

namespace tavrix {

// How the model tells the source pane that the text was replaced wholesale: the pane applies
// each new revision once. Typing never makes one.
struct MarkdownSourceSnapshot {
    quint64 revision = 0;
    QString text;

    bool operator==(const MarkdownSourceSnapshot &) const = default;
};

} // namespace tavrix
