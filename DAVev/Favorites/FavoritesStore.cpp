#include "DAVev/Favorites/FavoritesStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/ReferenceDate.h"
#include "DAVev/Core/SafeStore.h"
#include "DAVev/Favorites/FavoritesDocument.h"

#include <QDateTime>
#include <QSet>

#include <optional>

namespace tavrix {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexadecimal(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Only characters RFC 3986 allows unescaped, and "%" only before two hexadecimal digits.
bool isWellFormedAddress(QStringView text)
{
    static const QString marks = QStringLiteral("-._~:/?#[]@!$&'()*+,;=");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%') {
            if (i + 2 >= text.size() || !isHexadecimal(text.at(i + 1)) || !isHexadecimal(text.at(i + 2)))
                return false;
        } else if (!isAsciiLetter(c) && !isAsciiDigit(c) && !marks.contains(c)) {
            return false;
        }
    }
    return true;
}

// The index of the first of `set` in `text` from `from`, or the text's size.
qsizetype firstOf(QStringView text, QStringView set, qsizetype from = 0)
{
    while (from < text.size() && !set.contains(text.at(from)))
        ++from;
    return from;
}

bool isSchemeName(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return false;
    for (QChar c : text)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    return true;
}

bool isPort(QStringView text)
{
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// The host of an authority ("user@host:port") lower-cased, the rest as written; nothing when
// the authority is malformed.
std::optional<QString> authorityWithLowerHost(QStringView authority)
{
    const qsizetype at = authority.lastIndexOf(u'@');
    const QStringView userInfo = authority.first(at + 1);
    const QStringView hostPort = authority.sliced(at + 1);
    if (userInfo.contains(u'[') || userInfo.contains(u']'))
        return std::nullopt;
    qsizetype hostEnd = hostPort.size();
    if (hostPort.startsWith(u'[')) {
        hostEnd = hostPort.indexOf(u']') + 1;
        if (hostEnd == 0)
            return std::nullopt;
    } else {
        const qsizetype colon = hostPort.lastIndexOf(u':');
        if (colon >= 0)
            hostEnd = colon;
        if (hostPort.first(hostEnd).contains(u'[') || hostPort.first(hostEnd).contains(u']'))
            return std::nullopt;
    }
    const QStringView port = hostPort.sliced(hostEnd);
    if (!port.isEmpty() && (!port.startsWith(u':') || !isPort(port.sliced(1))))
        return std::nullopt;
    return userInfo.toString() + hostPort.first(hostEnd).toString().toLower() + port.toString();
}

// The address with scheme and host lower-cased, when it has an authority and splits cleanly.
std::optional<QString> withLowerSchemeAndHost(const QString &text)
{
    if (!isWellFormedAddress(text))
        return std::nullopt;
    QString scheme;
    qsizetype rest = 0;
    const qsizetype delimiter = firstOf(text, u":/?#");
    if (delimiter < text.size() && text.at(delimiter) == u':') {
        if (!isSchemeName(QStringView(text).first(delimiter)))
            return std::nullopt;
        scheme = text.first(delimiter).toLower() + u':';
        rest = delimiter + 1;
    }
    if (!QStringView(text).sliced(rest).startsWith(u"//"))
        return std::nullopt;
    const qsizetype authorityStart = rest + 2;
    const qsizetype authorityEnd = firstOf(text, u"/?#", authorityStart);
    const std::optional<QString> authority = authorityWithLowerHost(QStringView(text).sliced(authorityStart, authorityEnd - authorityStart));
    if (!authority)
        return std::nullopt;
    return scheme + QStringLiteral("//") + *authority + text.sliced(authorityEnd);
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
    if (!m_inMemory)
        load();
}

QString FavoritesStore::normalizedURL(const QString &url)
{
    const QString trimmed = url.trimmed();
    QString result = withLowerSchemeAndHost(trimmed).value_or(trimmed.toLower());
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

FavoritesStore::ImportCounts FavoritesStore::importing(const QList<ImportedBookmark> &bookmarks)
{
    QSet<QString> known(m_normalized.cbegin(), m_normalized.cend());
    ImportCounts counts;
    bool newGroups = false;
    for (const ImportedBookmark &bookmark : bookmarks) {
        const QString trimmed = bookmark.url.trimmed();
        const QString normalized = normalizedURL(trimmed);
        if (trimmed.isEmpty() || known.contains(normalized)) {
            ++counts.skipped;
            continue;
        }
        known.insert(normalized);
        newGroups = noteGroup(bookmark.group) || newGroups;
        insertNew(trimmed, bookmark.title, bookmark.group);
        ++counts.added;
    }
    if (newGroups)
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

void FavoritesStore::insertNew(const QString &url, const QString &title, const QString &group)
{
    m_favorites.prepend(Favorite{QUuid::createUuid(), std::nullopt, url, title.trimmed(), group, false, referenceNow()});
    m_normalized.prepend(normalizedURL(url));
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
}

// A failed save keeps the change in memory; the next successful one writes the whole state.
void FavoritesStore::save()
{
    if (m_inMemory)
        return;
    try {
        SafeStore::write(FavoritesDocument{m_favorites, m_groups}.encode(), AppPaths::favoritesStoreFile());
    } catch (const SafeStore::WriteError &error) {
        Log::error(QStringLiteral("favorites"), QStringLiteral("save failed: ") + error.message());
    }
}

} // namespace tavrix
