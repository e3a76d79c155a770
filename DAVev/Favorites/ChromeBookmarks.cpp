#include "DAVev/Favorites/ChromeBookmarks.h"

#include "Platform/Files/JsonInput.h"

#include <array>
#include <vector>

namespace tavrix {

namespace {

using json = nlohmann::json;

constexpr std::array<const char *, 3> rootNames{"bookmark_bar", "other", "synced"};

// What an open object or array is to the reader.
enum class Role { ignored, document, roots, root, node, children };
// The keys that matter in an object of each role.
enum class Field { other, roots, root, type, url, name, children };
enum class NodeType { none, url, folder };

struct Frame {
    Role role = Role::ignored;
    Field field = Field::other;
    // The root's place in `rootNames`, for the roots object the one its key names.
    int root = 0;
    NodeType type = NodeType::none;
    std::optional<QString> url;
    std::optional<QString> name;
    // Whether the last "children" was an array of objects; for an array, whether it is so far.
    bool childrenValid = false;
    // The first bookmark and the first bookmark without a group that this object's children made.
    qsizetype start = 0;
    size_t ungroupedStart = 0;
};

// Walks the events with a stack of its own. Bookmarks go into one list in document order;
// those whose group is still open wait in `ungrouped` until a named folder (or the root, with
// "") closes around them, so each gets its group once however deep it lies.
class ChromeEvents final : public nlohmann::json_sax<json> {
public:
    explicit ChromeEvents(const BookmarkReadBudget &budget) : m_budget(budget) {}

    // Past the depth of folders read, the walk stops.
    bool tooDeep() const { return m_tooDeep; }
    // Past its budget, or stopped from outside, the walk stops.
    bool stopped() const { return m_stopped; }

    std::optional<QList<ImportedBookmark>> result()
    {
        if (!m_rootsValid)
            return std::nullopt;
        QList<ImportedBookmark> out;
        for (QList<ImportedBookmark> &root : m_roots)
            out.append(std::move(root));
        return out;
    }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t &) override { return scalar(); }
    bool binary(binary_t &) override { return scalar(); }

    bool string(string_t &value) override
    {
        if (!going())
            return false;
        if (m_ignoredDepth > 0)
            return true;
        opening(Value::string);
        if (m_frames.empty() || m_frames.back().role != Role::node)
            return true;
        Frame &node = m_frames.back();
        if (node.field == Field::type)
            node.type = value == "url" ? NodeType::url : value == "folder" ? NodeType::folder : NodeType::none;
        else if (node.field == Field::url)
            node.url = QString::fromStdString(value);
        else if (node.field == Field::name)
            node.name = QString::fromStdString(value);
        return true;
    }

    bool key(string_t &key) override
    {
        if (!going())
            return false;
        if (m_ignoredDepth > 0)
            return true;
        Frame &frame = m_frames.back();
        frame.field = fieldOf(frame.role, key, frame.root);
        return true;
    }

    bool start_object(std::size_t) override
    {
        if (!going())
            return false;
        Frame frame;
        if (!opened(Value::object, frame))
            return !m_tooDeep;
        if (frame.role == Role::root)
            frame.root = m_frames.back().root;
        frame.start = m_bookmarks.size();
        frame.ungroupedStart = m_ungrouped.size();
        m_nodes += frame.role == Role::node ? 1 : 0;
        m_frames.push_back(std::move(frame));
        return true;
    }

    bool end_object() override
    {
        if (!going())
            return false;
        if (closedIgnored())
            return true;
        const Frame frame = std::move(m_frames.back());
        m_nodes -= frame.role == Role::node ? 1 : 0;
        m_frames.pop_back();
        if (frame.role == Role::node)
            closeNode(frame);
        else if (frame.role == Role::root)
            closeRoot(frame);
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (!going())
            return false;
        Frame frame;
        if (!opened(Value::array, frame))
            return true;
        frame.childrenValid = true;
        m_frames.push_back(frame);
        return true;
    }

    bool end_array() override
    {
        if (!going())
            return false;
        if (closedIgnored())
            return true;
        const Frame array = m_frames.back();
        m_frames.pop_back();
        if (array.role == Role::children)
            m_frames.back().childrenValid = array.childrenValid;
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    enum class Value { string, object, array, other };

    static bool collects(Role role) { return role == Role::root || role == Role::node; }

    static Field fieldOf(Role role, const std::string &key, int &root)
    {
        switch (role) {
        case Role::document:
            return key == "roots" ? Field::roots : Field::other;
        case Role::roots:
            for (size_t index = 0; index < rootNames.size(); ++index)
                if (key == rootNames[index]) {
                    root = int(index);
                    return Field::root;
                }
            return Field::other;
        case Role::root:
            return key == "children" ? Field::children : Field::other;
        case Role::node:
            return key == "children" ? Field::children
                 : key == "type"     ? Field::type
                 : key == "url"      ? Field::url
                 : key == "name"     ? Field::name
                                     : Field::other;
        default:
            return Field::other;
        }
    }

    // Asks the budget once every `budgetStride` events: often enough to stop within moments,
    // seldom enough to cost nothing.
    bool going()
    {
        static constexpr unsigned budgetStride = 1024;
        if (++m_events % budgetStride == 0 && m_budget.over())
            m_stopped = true;
        return !m_stopped;
    }

    bool scalar()
    {
        if (!going())
            return false;
        if (m_ignoredDepth == 0)
            opening(Value::other);
        return true;
    }

    // Whether an object or array opening now gets a frame (its role set in `frame`): what the
    // reader ignores is only counted, however deep, and a node past the depth of folders read
    // stops the walk.
    bool opened(Value value, Frame &frame)
    {
        if (m_ignoredDepth == 0)
            frame.role = opening(value);
        if (m_ignoredDepth > 0 || frame.role == Role::ignored) {
            ++m_ignoredDepth;
            return false;
        }
        if (frame.role == Role::node && m_nodes > ChromeBookmarks::maxFolderDepth) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }

    // Whether the object or array closing now was an ignored one.
    bool closedIgnored()
    {
        if (m_ignoredDepth == 0)
            return false;
        --m_ignoredDepth;
        return true;
    }

    // What a value opening under the current key or array element means to its parent; for an
    // object or array, the role it takes.
    Role opening(Value value)
    {
        if (m_frames.empty())
            return value == Value::object ? Role::document : Role::ignored;
        Frame &parent = m_frames.back();
        switch (parent.role) {
        case Role::children:
            if (value == Value::object)
                return Role::node;
            parent.childrenValid = false;
            return Role::ignored;
        case Role::document:
            if (parent.field != Field::roots)
                return Role::ignored;
            m_rootsValid = value == Value::object;
            m_roots = {};
            return m_rootsValid ? Role::roots : Role::ignored;
        case Role::roots:
            if (parent.field != Field::root)
                return Role::ignored;
            m_roots[size_t(parent.root)].clear();
            return value == Value::object ? Role::root : Role::ignored;
        case Role::root:
        case Role::node:
            if (parent.field == Field::children) {
                // A repeated "children" replaces what the earlier one made.
                dropFrom(parent);
                parent.childrenValid = false;
                return value == Value::array ? Role::children : Role::ignored;
            }
            if (value != Value::string)
                clearField(parent);
            return Role::ignored;
        case Role::ignored:
            break;
        }
        return Role::ignored;
    }

    static void clearField(Frame &node)
    {
        if (node.field == Field::type)
            node.type = NodeType::none;
        else if (node.field == Field::url)
            node.url.reset();
        else if (node.field == Field::name)
            node.name.reset();
    }

    void dropFrom(const Frame &object)
    {
        m_bookmarks.resize(object.start);
        m_ungrouped.resize(object.ungroupedStart);
    }

    void groupFrom(const Frame &object, const QString &group)
    {
        for (size_t index = object.ungroupedStart; index < m_ungrouped.size(); ++index)
            m_bookmarks[m_ungrouped[index]].group = group;
        m_ungrouped.resize(object.ungroupedStart);
    }

    void closeNode(const Frame &node)
    {
        if (node.type == NodeType::url && node.url) {
            dropFrom(node);
            m_ungrouped.push_back(m_bookmarks.size());
            m_bookmarks.append(ImportedBookmark{*node.url, node.name.value_or(QString()), QString()});
        } else if (node.type != NodeType::folder || !node.childrenValid) {
            dropFrom(node);
        } else if (node.name) {
            groupFrom(node, *node.name);
        }
    }

    void closeRoot(const Frame &root)
    {
        QList<ImportedBookmark> &out = m_roots[size_t(root.root)];
        if (root.childrenValid) {
            groupFrom(root, QString());
            out = QList<ImportedBookmark>(std::make_move_iterator(m_bookmarks.begin() + root.start), std::make_move_iterator(m_bookmarks.end()));
        }
        dropFrom(root);
    }

    std::vector<Frame> m_frames;
    QList<ImportedBookmark> m_bookmarks;
    std::vector<qsizetype> m_ungrouped;
    std::array<QList<ImportedBookmark>, rootNames.size()> m_roots;
    bool m_rootsValid = false;
    // Open containers inside an ignored one, itself included.
    std::size_t m_ignoredDepth = 0;
    // Open bookmark and folder objects.
    int m_nodes = 0;
    bool m_tooDeep = false;
    const BookmarkReadBudget &m_budget;
    unsigned m_events = 0;
    bool m_stopped = false;
};

} // namespace

std::variant<QList<ImportedBookmark>, BookmarkImportError> ChromeBookmarks::read(const QByteArray &bytes,
                                                                            const BookmarkReadBudget &budget)
{
    ChromeEvents events(budget);
    const bool walked = platform::JsonInput::walk(bytes, events);
    if (events.stopped())
        return BookmarkImportError::stopped;
    if (events.tooDeep())
        return BookmarkImportError::tooDeep;
    std::optional<QList<ImportedBookmark>> bookmarks = walked ? events.result() : std::nullopt;
    if (!bookmarks)
        return BookmarkImportError::parseFailed;
    return std::move(*bookmarks);
}

} // namespace tavrix
