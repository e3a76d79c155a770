#pragma once

#include "DAVev/DevTools/ToolServices.h"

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
class JSONToolView : public QWidget {
    Q_OBJECT
public:
    explicit JSONToolView(DevToolsServices services, QWidget *parent = nullptr);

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
    void analyse();
    void rewrite(const std::optional<QString> &text);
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
};

} // namespace tavrix
