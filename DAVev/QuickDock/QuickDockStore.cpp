#include "DAVev/QuickDock/QuickDockStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/SafeStore.h"
#include "DAVev/QuickDock/QuickDockDocument.h"
#include "DAVev/Routing/Launcher.h"

#include <QFileInfo>

namespace tavrix {

QuickDockStore::QuickDockStore(QuickDockKind kind, Launcher &launcher, QObject *parent)
    : QObject(parent), m_kind(kind), m_launcher(launcher), m_fileURL(dataFile(kind)), m_saveState(QFileInfo(m_fileURL).fileName())
{
    m_saveState.setWriter([this] { save(); });
    m_items = SafeStore::load(m_fileURL, maxFileBytes, QuickDockDocument::decode).value_or(QList<QuickDockItem>{});
}

QString QuickDockStore::dataFile(QuickDockKind kind)
{
    return kind == QuickDockKind::folders ? AppPaths::folderDockFile() : AppPaths::appDockFile();
}

void QuickDockStore::add(const QString &path)
{
    const QuickDockItem item{path};
    if (m_items.contains(item))
        return;
    QList<QuickDockItem> next = m_items;
    next.append(item);
    publish(std::move(next));
    save();
}

void QuickDockStore::remove(const QString &path)
{
    QList<QuickDockItem> next = m_items;
    next.removeAll(QuickDockItem{path});
    publish(std::move(next));
    save();
}

void QuickDockStore::move(const QString &dragged, const QString &target)
{
    if (dragged == target)
        return;
    QList<QuickDockItem> next = m_items;
    const qsizetype from = next.indexOf(QuickDockItem{dragged});
    if (from < 0)
        return;
    const QuickDockItem moving = next.takeAt(from);
    const qsizetype before = next.indexOf(QuickDockItem{target});
    next.insert(before < 0 ? next.size() : before, moving);
    publish(std::move(next));
    save();
}

void QuickDockStore::open(const QuickDockItem &item, std::function<void()> failed)
{
    if (m_kind == QuickDockKind::folders)
        m_launcher.showFolder(item.path, std::move(failed));
    else
        m_launcher.openApplication(item.path);
}

void QuickDockStore::publish(QList<QuickDockItem> items)
{
    m_items = std::move(items);
    emit itemsChanged(m_items);
}

void QuickDockStore::save()
{
    try {
        SafeStore::write(QuickDockDocument::encode(m_items), m_fileURL);
    } catch (const SafeStore::WriteError &error) {
        // The list in memory keeps the change; the file keeps its last good version.
        m_saveState.record(error.message());
        return;
    }
    m_saveState.record(std::nullopt);
}

} // namespace tavrix
