#pragma once

#include <QString>

#include <optional>

namespace tavrix {

// Where the scheme and the host of an address lie, split by RFC 3986's rules: only for a
// well-formed ASCII address with an authority ("scheme://user@host:port/…" or "//host").
struct AddressSplit {
    qsizetype schemeEnd = 0; // past the ":" of the scheme; 0 without one
    qsizetype hostStart = 0;
    qsizetype hostEnd = 0;

    static std::optional<AddressSplit> of(const QString &text);
    // The host as written; may be empty.
    static std::optional<QString> host(const QString &text);
};

} // namespace tavrix
