#pragma once

#include "DAVev/Markdown/MarkdownDialogs.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace tavrix {

// The desktop's file dialogs and warning message boxes, modal to the editor window.
class QtMarkdownDialogs final : public MarkdownDialogs {
public:
    // The window the dialogs are modal to; none before the window exists.
    void setParentWindow(QWidget *window) { m_window = window; }

    std::optional<QString> openDocument(const std::optional<QString> &folder) override;
    std::optional<QString> saveDocument(const std::optional<QString> &folder) override;
    std::optional<QString> chooseImage() override;
    std::optional<QString> exportDestination(const QString &proposedPath, MarkdownExportFormat format) override;
    int alert(Alert alert, const QString &detail) override;
    void tell(Alert alert, const QString &detail) override;
    void notify(const QString &title, const QString &text) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_told;
};

} // namespace tavrix
