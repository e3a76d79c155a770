#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QToolButton;

namespace tavrix {

namespace platform {
class Scheduler;
}
class MDEditingBridge;
class MDLineChannel;
class MDPopover;
class MDToolButton;
class MarkdownFindBar;

// The formatting strip above the source: thirty controls in groups, wrapping in a narrow
// window, each running one edit through the editing bridge (the heading menu, the table,
// symbol and outline popovers, the image action and the find bar). It keeps only which
// popover is open and the last table size. Ctrl+B/I/U/F press their buttons anywhere in the
// window.
class MarkdownToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int itemCount = 30;
    static constexpr double spacing = 3;
    static constexpr double lineSpacing = 5;

    MarkdownToolbar(MDEditingBridge &bridge, MDLineChannel &scroll, platform::Scheduler &scheduler, std::function<void()> onImage,
                    QWidget *parent = nullptr);
    ~MarkdownToolbar() override;

    // The source pane's find bar; the find button does nothing without one.
    void setFindBar(MarkdownFindBar *findBar);

    // The strip's items in order: buttons by their help key, the heading menu, separators.
    QList<QWidget *> items() const;
    // The tool button whose help text has `key`, or none.
    MDToolButton *button(const QString &key) const;
    QToolButton &headingMenu() const { return *m_headingMenu; }
    QList<QAction *> shortcutActions() const { return m_shortcuts; }

    // The open popovers, or none.
    MDPopover *tablePopover() const;
    MDPopover *palettePopover() const;
    MDPopover *outlinePopover() const;
    int tableRows() const { return m_tableRows; }
    int tableCols() const { return m_tableCols; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void addButton(const QString &symbol, const QString &key, std::function<void()> action);
    void addSeparator();
    void addHeadingMenu();
    void addShortcut(const QString &key, const QKeySequence &sequence);
    void wrapWith(const QString &symbol, const QString &left, const QString &right, const QString &key);
    // Opens `content` under the button of `key`, or closes it when open.
    void togglePopover(QPointer<MDPopover> &popover, const QString &key, const std::function<QWidget *()> &content);
    void openFind();

    MDEditingBridge &m_bridge;
    MDLineChannel &m_scroll;
    platform::Scheduler &m_scheduler;
    std::function<void()> m_onImage;
    QPointer<MarkdownFindBar> m_findBar;
    QList<QWidget *> m_items;
    QToolButton *m_headingMenu = nullptr;
    QList<QAction *> m_shortcuts;
    QPointer<MDPopover> m_table;
    QPointer<MDPopover> m_palette;
    QPointer<MDPopover> m_outline;
    int m_tableRows = 3;
    int m_tableCols = 3;
};

} // namespace tavrix
