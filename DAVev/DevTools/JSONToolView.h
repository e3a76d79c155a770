#pragma once

#include "DAVev/DevTools/Engine/DevJSON.h"
#include "DAVev/DevTools/ToolServices.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace tavrix {

namespace devtools {
class CopyFlash;
class Pill;
class ToolEditor;
class WarningRow;
} // namespace devtools

// The JSON tab: an editor whose every change is checked, with format, minify, copy and clear.
// The check, format and minify run on a worker, so a document of megabytes never holds the
// app; a result that comes back after a further edit is dropped, and edits made while a check
// runs are checked together once it is back.
class JSONToolView : public QWidget {
    Q_OBJECT
public:
    // What the editor takes, on one line or many: documents of several megabytes. The bound
    // stays for the worker's parse, whose tree takes many times the text's memory.
    static constexpr TextBound editorBound{16 * 1024 * 1024, 16 * 1024 * 1024};

    explicit JSONToolView(DevToolsServices services, QWidget *parent = nullptr,
                          platform::SerialQueue::Mode rewriteMode = platform::SerialQueue::Mode::threaded);

    devtools::ToolEditor &editor() const { return *m_editor; }
    devtools::Pill &formatPill() const { return *m_format; }
    devtools::Pill &minifyPill() const { return *m_minify; }
    devtools::Pill &copyPill() const { return *m_copy; }
    devtools::Pill &clearPill() const { return *m_clear; }
    // The shown status: the parser's complaint, or the summary beside the green dot.
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> summary() const { return m_summary; }
    QWidget &statusRow() const { return *m_status; }

    static QColor validDot();

private:
    // A change of the text: a new edition, checked.
    void analyse();
    void inspect();
    void showInspection(const DevJSON::Inspection &inspection);
    void rewrite(std::function<DevJSON::Rewrite(const QString &)> transform);
    void apply(const DevJSON::Rewrite &rewrite);
    void refuse(const DevMessage &why);
    void copy();
    void showStatus();

    DevToolsServices m_services;
    devtools::ToolEditor *m_editor;
    QWidget *m_status;
    devtools::WarningRow *m_errorRow;
    QWidget *m_summaryRow;
    QLabel *m_summaryText;
    devtools::Pill *m_format;
    devtools::Pill *m_minify;
    devtools::Pill *m_copy;
    devtools::Pill *m_clear;
    devtools::CopyFlash *m_copied;
    std::optional<QString> m_error;
    std::optional<QString> m_summary;
    quint64 m_edition = 0;
    bool m_inspecting = false;
    bool m_inspectionStale = false;
    platform::SerialQueue m_rewrites;
};

} // namespace tavrix
