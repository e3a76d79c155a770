#include "DAVev/Favorites/FavoritesStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/ReferenceDate.h"
#include "DAVev/Core/SafeStore.h"
#include "DAVev/Favorites/AddressSplit.h"
#include "DAVev/Favorites/FavoritesDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace tavrix {

namespace {

const QString logCategory = QStringLiteral("bookmark");

// Detaches `text` only when there is something to lower.
void lowerAscii(QString &text, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (text.at(i) >= u'A' && text.at(i) <= u'Z')
            text[i] = QChar(text.at(i).unicode() + (u'a' - u'A'));
}

// The address with scheme and host lower-cased, when it has an authority and splits cleanly.
// A well-formed address is ASCII, so lowering ASCII letters is the whole of it.
std::optional<QString> withLowerSchemeAndHost(const QString &text)
{
    const std::optional<AddressSplit> split = AddressSplit::of(text);
    if (!split)
        return std::nullopt;
    QString lowered = text;
    lowerAscii(lowered, 0, split->schemeEnd);
    lowerAscii(lowered, split->hostStart, split->hostEnd);
    return lowered;
}

double referenceNow()
{
    return ReferenceDate::fromUnixSeconds(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

} // namespace

FavoritesStore::FavoritesStore(Storage storage, QObject *parent)
    : QObject(parent)
    , m_inMemory(storage == Storage::inMemory)
{
    if (m_inMemory)
        return;
    m_saveState.setWriter([this] { save(); });
    load();
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, &m_saveState, &platform::SaveState::finish);
}

QString FavoritesStore::normalizedURL(const QString &url)
{
    const QString trimmed = url.trimmed();
    std::optional<QString> lowered = withLowerSchemeAndHost(trimmed);
    QString result = lowered ? *std::move(lowered) : trimmed.toLower();
    while (result.endsWith(u'/'))
        result.chop(1);
    return result;
}

bool FavoritesStore::contains(const QString &url) const
{
    return m_normalized.contains(normalizedURL(url));
}

BookmarkAddResult FavoritesStore::add(const QString &url, const QString &title, const QString &group)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return BookmarkAddResult::empty;
    if (contains(trimmed))
        return BookmarkAddResult::duplicate;
    const bool newGroup = noteGroup(group);
    insertNew(trimmed, title, group);
    if (newGroup)
        emit groupsChanged();
    emit favoritesChanged();
    save();
    return BookmarkAddResult::added;
}

bool FavoritesStore::createGroup(const QString &name)
{
    if (!noteGroup(name.trimmed()))
        return false;
    emit groupsChanged();
    save();
    return true;
}

void FavoritesStore::renameGroup(const QString &oldName, const QString &newName)
{
    const QString renamed = newName.trimmed();
    if (oldName.isEmpty() || renamed.isEmpty() || m_groups.contains(renamed))
        return;
    const qsizetype listed = m_groups.indexOf(oldName);
    if (listed >= 0) {
        m_groups[listed] = renamed;
        emit groupsChanged();
    }
    if (retag(oldName, renamed))
        emit favoritesChanged();
    save();
}

void FavoritesStore::deleteGroup(const QString &name)
{
    if (name.isEmpty())
        return;
    if (m_groups.removeAll(name) > 0)
        emit groupsChanged();
    if (retag(name, QString()))
        emit favoritesChanged();
    save();
}

void FavoritesStore::deleteGroupAndBookmarks(const QString &name)
{
    if (name.isEmpty())
        return;
    QList<Favorite> kept = m_favorites;
    if (kept.removeIf([&](const Favorite &favorite) { return favorite.group == name; }) > 0) {
        setFavorites(std::move(kept));
        emit favoritesChanged();
    }
    if (m_groups.removeAll(name) > 0)
        emit groupsChanged();
    save();
}

void FavoritesStore::togglePin(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    m_favorites[index].pinned = !m_favorites[index].pinned;
    emit favoritesChanged();
    save();
}

void FavoritesStore::move(const QUuid &id, const QString &group)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    m_favorites[index].group = group;
    const bool newGroup = noteGroup(group);
    emit favoritesChanged();
    if (newGroup)
        emit groupsChanged();
    save();
}

void FavoritesStore::remove(const QUuid &id)
{
    QList<Favorite> kept = m_favorites;
    if (kept.removeIf([&](const Favorite &favorite) { return favorite.id == id; }) > 0) {
        setFavorites(std::move(kept));
        emit favoritesChanged();
    }
    save();
}

void FavoritesStore::update(const QUuid &id, const QString &url, const QString &title)
{
    const qsizetype index = indexOf(id);
    const QString trimmed = url.trimmed();
    if (index < 0 || trimmed.isEmpty())
        return;
    m_favorites[index].url = trimmed;
    m_favorites[index].title = title.trimmed();
    m_normalized[index] = normalizedURL(trimmed);
    emit favoritesChanged();
    save();
}

void FavoritesStore::clearAll()
{
    setFavorites({});
    emit favoritesChanged();
    m_groups.clear();
    emit groupsChanged();
    save();
}

// One pass with hash sets, and the list rebuilt once: a large import stays linear.
FavoritesStore::ImportCounts FavoritesStore::importing(const QList<ImportedBookmark> &bookmarks)
{
    QSet<QString> known(m_normalized.cbegin(), m_normalized.cend());
    known.reserve(m_normalized.size() + bookmarks.size());
    QSet<QString> listedGroups(m_groups.cbegin(), m_groups.cend());
    const qsizetype groupsBefore = m_groups.size();
    qint64 documentBytes = FavoritesDocument{m_favorites, m_groups, m_unreadFavorites, m_unreadGroups}.encode().size();
    ImportCounts counts;
    QList<Favorite> added;
    QStringList addedNormalized;
    for (const ImportedBookmark &bookmark : bookmarks) {
        const QString trimmed = bookmark.url.trimmed();
        if (trimmed.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
            ++counts.scripts;
            continue;
        }
        QString normalized = normalizedURL(trimmed);
        if (trimmed.isEmpty() || known.contains(normalized))
            continue;
        Favorite favorite = newFavorite(trimmed, bookmark.title, bookmark.group);
        const bool newGroup = !bookmark.group.isEmpty() && !listedGroups.contains(bookmark.group);
        const qint64 bytes = FavoritesDocument::encodedSize(favorite) + (newGroup ? FavoritesDocument::encodedSize(bookmark.group) : 0);
        if (m_favorites.size() + added.size() >= maxImportedFavorites || favorite.title.size() > maxImportedTitleLength
            || favorite.url.size() > maxImportedAddressLength || documentBytes + bytes > maxFileBytes) {
            ++counts.refused;
            continue;
        }
        documentBytes += bytes;
        known.insert(normalized);
        if (newGroup) {
            listedGroups.insert(bookmark.group);
            m_groups << bookmark.group;
        }
        added << std::move(favorite);
        addedNormalized << std::move(normalized);
    }
    counts.added = int(added.size());
    counts.skipped = int(bookmarks.size() - added.size() - counts.refused);
    prependInReverse(std::move(added), std::move(addedNormalized));
    if (m_groups.size() > groupsBefore)
        emit groupsChanged();
    if (counts.added > 0) {
        emit favoritesChanged();
        save();
    }
    return counts;
}

void FavoritesStore::replace(const QList<Favorite> &favorites, const QStringList &groups)
{
    setFavorites(favorites);
    emit favoritesChanged();
    m_groups = groups;
    emit groupsChanged();
    save();
}

qsizetype FavoritesStore::indexOf(const QUuid &id) const
{
    for (qsizetype index = 0; index < m_favorites.size(); ++index)
        if (m_favorites.at(index).id == id)
            return index;
    return -1;
}

Favorite FavoritesStore::newFavorite(const QString &url, const QString &title, const QString &group)
{
    return Favorite{QUuid::createUuid(), std::nullopt, url, title.trimmed(), group, false, referenceNow()};
}

void FavoritesStore::insertNew(const QString &url, const QString &title, const QString &group)
{
    m_favorites.prepend(newFavorite(url, title, group));
    m_normalized.prepend(normalizedURL(url));
}

void FavoritesStore::prependInReverse(QList<Favorite> favorites, QStringList normalized)
{
    std::reverse(favorites.begin(), favorites.end());
    std::reverse(normalized.begin(), normalized.end());
    favorites.append(std::move(m_favorites));
    normalized.append(std::move(m_normalized));
    m_favorites = std::move(favorites);
    m_normalized = std::move(normalized);
}

bool FavoritesStore::retag(const QString &from, const QString &to)
{
    bool retagged = false;
    for (Favorite &favorite : m_favorites) {
        if (favorite.group == from) {
            favorite.group = to;
            retagged = true;
        }
    }
    return retagged;
}

bool FavoritesStore::noteGroup(const QString &group)
{
    if (group.isEmpty() || m_groups.contains(group))
        return false;
    m_groups << group;
    return true;
}

void FavoritesStore::setFavorites(QList<Favorite> favorites)
{
    m_favorites = std::move(favorites);
    m_normalized.clear();
    m_normalized.reserve(m_favorites.size());
    for (const Favorite &favorite : std::as_const(m_favorites))
        m_normalized << normalizedURL(favorite.url);
}

void FavoritesStore::load()
{
    const std::optional<FavoritesDocument> document = SafeStore::load(AppPaths::favoritesStoreFile(), maxFileBytes, [](const QByteArray &bytes) {
        return std::optional(FavoritesDocument::decode(bytes));
    });
    if (!document)
        return;
    setFavorites(document->favorites);
    m_groups = document->groups;
    m_unreadFavorites = document->unreadFavorites;
    m_unreadGroups = document->unreadGroups;
    if (m_unreadFavorites.isEmpty() && m_unreadGroups.isEmpty())
        return;
    keepUnreadBeside();
}

// A copy of what was set aside, in the document's own shape, where a person can find it.
void FavoritesStore::keepUnreadBeside()
{
    const QString file = AppPaths::favoritesStoreFile();
    m_unreadKeptIn = UnreadRecords::writeBeside(file, unreadDocument().encode(), logCategory);
    for (const UnreadRecords *unread : {&m_unreadFavorites, &m_unreadGroups})
        if (!unread->isEmpty())
            unread->log(logCategory, file, m_unreadKeptIn);
}

FavoritesDocument FavoritesStore::unreadDocument() const
{
    return {{}, {}, m_unreadFavorites, m_unreadGroups};
}

UnreadRecords::Notice FavoritesStore::setAside() const
{
    return {QFileInfo(AppPaths::favoritesStoreFile()).fileName(), m_unreadFavorites.size() + m_unreadGroups.size(), m_unreadKeptIn};
}

// A failed save keeps the change in memory; the next successful one writes the whole state.
void FavoritesStore::save()
{
    if (m_inMemory)
        return;
    try {
        SafeStore::write(FavoritesDocument{m_favorites, m_groups, m_unreadFavorites, m_unreadGroups}.encode(), AppPaths::favoritesStoreFile());
    } catch (const SafeStore::WriteError &error) {
        m_saveState.record(error.message());
        return;
    }
    m_saveState.record(std::nullopt);
}

} // namespace tavrix
