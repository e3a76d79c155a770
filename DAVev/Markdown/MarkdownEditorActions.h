#pragma once

#include "DAVev/Core/TextBound.h"
#include "DAVev/Markdown/MarkdownExportFormat.h"

#include <functional>

namespace tavrix {

// The editor's document commands, answered by its window controller.
struct MarkdownEditorActions {
    std::function<void()> onNew;
    std::function<void()> onOpen;
    std::function<void()> onSave;
    std::function<void(MarkdownExportFormat)> onExport;
    std::function<void()> onInsertImage;
    std::function<void(const QString &path, const QString &reason)> onLinkFailed;
    // A paste or drop was not taken: the document would have passed the source pane's bound.
    std::function<void(TextBound::Excess excess)> onPasteRefused;
};

} // namespace tavrix
