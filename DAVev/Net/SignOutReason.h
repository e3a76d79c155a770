#pragma once

namespace tavrix {

// Why the account signs out: the user asked, or the service no longer honours the session.
enum class SignOutReason { userInitiated, sessionExpired };

} // namespace tavrix
