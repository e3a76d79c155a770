#include "DAVev/Favorites/ChromeBookmarks.h"

#include <algorithm>
#include <vector>

namespace tavrix {

namespace {

struct ChromeNode {
    const nlohmann::json *node;
    QString group;
};

QString chromeText(const nlohmann::json &node, const char *key)
{
    const auto found = node.find(key);
    return found != node.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The children of a node when they are an array of objects.
const nlohmann::json *chromeChildren(const nlohmann::json &node)
{
    const auto found = node.find("children");
    if (found == node.end() || !found->is_array())
        return nullptr;
    const bool allObjects = std::all_of(found->begin(), found->end(), [](const nlohmann::json &child) { return child.is_object(); });
    return allObjects ? &*found : nullptr;
}

void pushChildren(std::vector<ChromeNode> &stack, const nlohmann::json &children, const QString &group)
{
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        stack.push_back({&*child, group});
}

void collectFrom(const nlohmann::json &children, QList<ImportedBookmark> &out)
{
    std::vector<ChromeNode> stack;
    pushChildren(stack, children, QString());
    while (!stack.empty()) {
        const ChromeNode current = std::move(stack.back());
        stack.pop_back();
        const nlohmann::json &node = *current.node;
        const auto type = node.find("type");
        const auto url = node.find("url");
        if (type != node.end() && *type == "url" && url != node.end() && url->is_string()) {
            out << ImportedBookmark{QString::fromStdString(url->get<std::string>()), chromeText(node, "name"), current.group};
            continue;
        }
        const nlohmann::json *children = chromeChildren(node);
        if (type == node.end() || *type != "folder" || !children)
            continue;
        const auto name = node.find("name");
        pushChildren(stack, *children, name != node.end() && name->is_string() ? QString::fromStdString(name->get<std::string>()) : current.group);
    }
}

} // namespace

std::optional<QList<ImportedBookmark>> ChromeBookmarks::collect(const nlohmann::json &document)
{
    if (!document.is_object())
        return std::nullopt;
    const auto roots = document.find("roots");
    if (roots == document.end() || !roots->is_object())
        return std::nullopt;
    QList<ImportedBookmark> out;
    for (const char *name : {"bookmark_bar", "other", "synced"}) {
        const auto root = roots->find(name);
        if (root == roots->end() || !root->is_object() || root->empty())
            continue;
        if (const nlohmann::json *children = chromeChildren(*root))
            collectFrom(*children, out);
    }
    return out;
}

} // namespace tavrix
