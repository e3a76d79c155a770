#include "DAVev/Favorites/SafariBookmarks.h"

#include <plist/plist.h>

#include <memory>
#include <vector>

namespace tavrix {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

struct SafariNode {
    plist_t node;
    QString group;
};

// The string under `key` of a dictionary; nothing when absent or not a string.
std::optional<QString> plistString(plist_t dictionary, const char *key)
{
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT)
        return std::nullopt;
    const plist_t value = plist_dict_get_item(dictionary, key);
    if (!value || plist_get_node_type(value) != PLIST_STRING)
        return std::nullopt;
    // Read with its length: a string may hold a NUL, which the copying reader aborts on.
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(value, &length);
    return QString::fromUtf8(text, text ? qsizetype(length) : 0);
}

// The children of a node when they are an array of dictionaries.
std::optional<std::vector<plist_t>> plistChildren(plist_t node)
{
    const plist_t children = plist_dict_get_item(node, "Children");
    if (!children || plist_get_node_type(children) != PLIST_ARRAY)
        return std::nullopt;
    std::vector<plist_t> out(plist_array_get_size(children));
    for (uint32_t i = 0; i < out.size(); ++i) {
        out[i] = plist_array_get_item(children, i);
        if (plist_get_node_type(out[i]) != PLIST_DICT)
            return std::nullopt;
    }
    return out;
}

// The group of a folder's children, or nothing for the Reading List.
std::optional<QString> childrenGroup(plist_t node, const QString &current)
{
    const std::optional<QString> title = plistString(node, "Title");
    if (!title)
        return current;
    if (*title == QStringLiteral("com.apple.ReadingList"))
        return std::nullopt;
    if (*title == QStringLiteral("BookmarksBar") || *title == QStringLiteral("BookmarksMenu"))
        return current;
    return title;
}

QList<ImportedBookmark> collectSafari(plist_t top)
{
    QList<ImportedBookmark> out;
    std::vector<SafariNode> stack{{top, QString()}};
    while (!stack.empty()) {
        const SafariNode current = std::move(stack.back());
        stack.pop_back();
        const std::optional<QString> url = plistString(current.node, "URLString");
        if (plistString(current.node, "WebBookmarkType") == QStringLiteral("WebBookmarkTypeLeaf") && url) {
            out << ImportedBookmark{*url, plistString(plist_dict_get_item(current.node, "URIDictionary"), "title").value_or(QString()),
                                    current.group};
            continue;
        }
        const std::optional<std::vector<plist_t>> children = plistChildren(current.node);
        if (!children)
            continue;
        const std::optional<QString> group = childrenGroup(current.node, current.group);
        if (!group)
            continue;
        for (auto child = children->rbegin(); child != children->rend(); ++child)
            stack.push_back({*child, *group});
    }
    return out;
}

} // namespace

std::optional<QList<ImportedBookmark>> SafariBookmarks::read(const QByteArray &bytes)
{
    plist_t parsed = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &parsed);
    const std::unique_ptr<void, PlistFree> top(parsed);
    if (!top || plist_get_node_type(top.get()) != PLIST_DICT)
        return std::nullopt;
    return collectSafari(top.get());
}

} // namespace tavrix
