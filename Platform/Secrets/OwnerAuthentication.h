#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace tavrix::platform {

// Asks the desktop to confirm that the session's owner sits at the keyboard, with the
// desktop's own dialog; the password never reaches this process.
class OwnerAuthentication {
public:
    enum class Outcome { authenticated, refused, noAgent };

    virtual ~OwnerAuthentication() = default;

    // Whether asking could succeed, without showing anything.
    virtual QCoro::Task<bool> canEvaluate() = 0;
    // `noAgent` when no dialog could open to ask.
    virtual QCoro::Task<Outcome> authenticate(QString reason) = 0;
};

} // namespace tavrix::platform
