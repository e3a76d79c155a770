#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <memory>
#include <vector>

namespace tavrix::test {

class FakeAccessibleTree;

// The desktop's accessibility bus on a private bus, serving a fake tree: the bus launcher
// "org.a11y.Bus" with its address and status on the session bus, the registry whose root
// lists the tree's applications, and one connection per application whose objects answer for
// the tree's nodes (children, role, name, toolkit, key binding, matches, document attributes).
// An application's process id is the test's own. Without a status in the tree there is no launcher.
class FakeAtspiBus {
public:
    // The session bus and the accessibility bus may be one bus.
    FakeAtspiBus(FakeAccessibleTree &tree, QDBusConnection session, QDBusConnection accessibility,
                 std::vector<QDBusConnection> applications, QString accessibilityAddress);
    ~FakeAtspiBus();
    FakeAtspiBus(const FakeAtspiBus &) = delete;
    FakeAtspiBus &operator=(const FakeAtspiBus &) = delete;

    // The path of a node of the tree on the bus.
    static QString path(int index);

private:
    class Launcher;
    class Objects;

    std::unique_ptr<Launcher> m_launcher;
    std::vector<std::unique_ptr<Objects>> m_objects;
};

} // namespace tavrix::test
