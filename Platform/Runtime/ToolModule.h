#pragma once

#include <QString>

#include <variant>

namespace tavrix::platform {

// A module of the libraries only one tool needs (libtavrix-web.so, libtavrix-media.so …),
// beside the executable and opened by the tool's first use, so that a started process maps
// none of them. A module once opened stays: the libraries it pulls in may keep threads.
class ToolModule {
public:
    using Symbol = void (*)();
    // The entry point `symbol` of the module file `file`, opening it if no call has yet; or the
    // loader's reason why there is none, for the caller's message. Safe from any thread.
    static std::variant<Symbol, QString> resolve(const char *file, const char *symbol);
    // Whether `file` has been opened in this process.
    static bool isOpen(const char *file);
    // Where the module files are looked for: the executable's folder.
    static QString folder();
};

} // namespace tavrix::platform
