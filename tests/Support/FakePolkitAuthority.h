#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <optional>
#include <vector>

namespace tavrix::test {

// polkit's authority on a private bus: records each check and answers as scripted.
class FakePolkitAuthority final : public QDBusVirtualObject {
public:
    enum class Answer { authorized, challenge, notAuthorized, dismissed, unknownAction, silent };

    struct Check {
        QString subjectKind;
        QString subjectName;
        QString action;
        uint flags = 0;
        QString cancellationId;
    };

    explicit FakePolkitAuthority(QDBusConnection connection);
    ~FakePolkitAuthority() override;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    // The answer to checks without interaction, and to those with it.
    Answer quietAnswer = Answer::challenge;
    Answer interactiveAnswer = Answer::authorized;
    std::vector<Check> checks;
    QStringList cancelled;

private:
    QDBusConnection m_connection;
};

} // namespace tavrix::test
