#pragma once

#include "DAVev/Net/CorvathNativeSessionV3.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tavrix {

// Where the signed-in session persists. Failures are thrown as `CorvathV3SecureStoreError`.
// After `clearSession` no load answers a session until the next successful save.
class CorvathV3SessionStore {
public:
    virtual ~CorvathV3SessionStore() = default;

    virtual QString environmentID() const { return QStringLiteral("production"); }
    virtual QCoro::Task<std::optional<CorvathNativeSessionV3>> loadSession() = 0;
    virtual QCoro::Task<void> saveSession(CorvathNativeSessionV3 session) = 0;
    virtual QCoro::Task<void> clearSession() = 0;
};

} // namespace tavrix
