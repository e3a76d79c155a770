#pragma once

#include "DAVev/QuickDock/QuickDockItem.h"
#include "DAVev/QuickDock/QuickDockKind.h"
#include "Platform/Files/SaveState.h"

#include <QList>
#include <QObject>

#include <functional>

namespace tavrix {

class Launcher;

// The ordered paths of one quick dock, kept in its own data file ("app-dock.json" or
// "folder-dock.json") and written whole after every change. Loading never writes; a file that
// exists but cannot be used is never written over (the next change keeps it aside under a
// quarantine name). Each write's outcome goes to `saveState`: after a failed one the list holds
// in memory and is written again at the next change, when a SaveLedger retries, and at quit.
// Main thread only.
class QuickDockStore : public QObject {
    Q_OBJECT
public:
    // Paths the user put in the dock one by one: even thousands take well under a megabyte. A
    // larger file is set aside.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    QuickDockStore(QuickDockKind kind, Launcher &launcher, QObject *parent = nullptr);

    QuickDockKind kind() const { return m_kind; }
    const QList<QuickDockItem> &items() const { return m_items; }
    const QString &fileURL() const { return m_fileURL; }

    // Appends the path unless the dock has it already (then nothing changes and nothing is written).
    void add(const QString &path);
    // Removes every item with the path; writes even when there was none.
    void remove(const QString &path);
    // Puts `dragged` just before `target`, or last when `target` is not in the dock.
    void move(const QString &dragged, const QString &target);
    // Starts or brings forward the application, or shows the folder; failures stay silent.
    // `failed` runs when a folder could be shown neither by a file manager nor otherwise.
    void open(const QuickDockItem &item, std::function<void()> failed = {});

    static QString dataFile(QuickDockKind kind);
    platform::SaveState &saveState() { return m_saveState; }

signals:
    void itemsChanged(const QList<QuickDockItem> &items);

private:
    void publish(QList<QuickDockItem> items);
    void save();

    QuickDockKind m_kind;
    Launcher &m_launcher;
    QString m_fileURL;
    QList<QuickDockItem> m_items;
    platform::SaveState m_saveState;
};

} // namespace tavrix
