#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>

namespace tavrix::test {

// Another X client on the test display holding a selection (tools/clipboard-owner.c) with
// the targets given as "TARGET=value". It serves them until someone else takes the selection.
class ClipboardOwner {
public:
    // Waits until it owns the selection; `primary` takes PRIMARY instead of CLIPBOARD. With
    // `requests` above 0 it answers that many requests of any target and then leaves.
    explicit ClipboardOwner(const QStringList &targets, bool primary = false, int requests = 0);
    // One that takes both CLIPBOARD and PRIMARY and never answers a request, as a hung program.
    static std::unique_ptr<ClipboardOwner> silent();
    // One that takes CLIPBOARD and refuses every request, even for its list of targets.
    static std::unique_ptr<ClipboardOwner> refusing();
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner &) = delete;
    ClipboardOwner &operator=(const ClipboardOwner &) = delete;

    bool owns() const { return m_owned; }
    // Waits until it has answered a request for `target` ("TARGETS", "UTF8_STRING"…).
    bool waitUntilServed(const QString &target, int timeoutMs = 20000);
    // Waits until it has left, after its last answer.
    bool waitUntilLeft(int timeoutMs = 20000);
    // The targets it has answered so far.
    const QStringList &served() const { return m_served; }

    // What CLIPBOARD's (or PRIMARY's) owner gives for `target`, asked by a client of its own.
    // Nothing when the owner refuses the target or there is no owner.
    static std::optional<QByteArray> read(const QString &target = QStringLiteral("UTF8_STRING"), bool primary = false);

private:
    explicit ClipboardOwner(const QStringList &arguments, std::nullptr_t);
    void readLines();

    QProcess m_process;
    bool m_owned = false;
    bool m_left = false;
    QStringList m_served;
};

} // namespace tavrix::test
