#pragma once

#include "DAVev/Markdown/MDDisplayMode.h"
#include "DAVev/Markdown/MarkdownEditorActions.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tavrix {

namespace platform {
class Scheduler;
}
class MDModeSwitch;
class MDPopover;
class MDToolButton;
class MarkdownModel;
class MarkdownSettings;

// The editor's first row: New, Open, Save, the export menu, the contents toggle, the document's
// title with a dot while edits are unsaved, the appearance popover and the mode switch.
class MarkdownTopBar : public QWidget {
    Q_OBJECT
public:
    MarkdownTopBar(MarkdownModel &model, MarkdownSettings &settings, platform::Scheduler &scheduler, MarkdownEditorActions actions,
                   MDDisplayMode mode, QWidget *parent = nullptr);

    MDToolButton &newButton() const { return *m_new; }
    MDToolButton &openButton() const { return *m_open; }
    MDToolButton &saveButton() const { return *m_save; }
    QToolButton &exportButton() const { return *m_export; }
    MDToolButton &tocToggle() const { return *m_toc; }
    QToolButton &appearanceButton() const { return *m_appearance; }
    MDModeSwitch &modeSwitch() const { return *m_modes; }
    QLabel &titleLabel() const { return *m_title; }
    QWidget &dirtyDot() const { return *m_dot; }
    // The title as it would show with room enough.
    QString fullTitle() const;
    MDPopover *appearancePopover() const { return m_popover; }

signals:
    void modeChosen(tavrix::MDDisplayMode mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    MDToolButton *addButton(const QString &symbol, const QString &key, const QKeySequence &shortcut, std::function<void()> action);
    void addDivider();
    void addExportMenu();
    void addTitle();
    void addAppearance();
    void refresh();
    void toggleAppearance();

    MarkdownModel &m_model;
    MarkdownSettings &m_settings;
    platform::Scheduler &m_scheduler;
    MarkdownEditorActions m_actions;
    MDToolButton *m_new = nullptr;
    MDToolButton *m_open = nullptr;
    MDToolButton *m_save = nullptr;
    QToolButton *m_export = nullptr;
    MDToolButton *m_toc = nullptr;
    QWidget *m_titleBox = nullptr;
    QWidget *m_dot = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_appearance = nullptr;
    MDModeSwitch *m_modes = nullptr;
    QPointer<MDPopover> m_popover;
};

} // namespace tavrix
