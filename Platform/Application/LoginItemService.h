#pragma once

#include <QString>

#include <optional>

namespace tavrix::platform {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// Whether the application starts when the user logs in.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() = 0;
    // Each returns nothing on success, or what went wrong.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
};

} // namespace tavrix::platform
