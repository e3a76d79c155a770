#pragma once

#include "DAVev/Core/TextBound.h"

#include <QString>

#include <optional>

namespace tavrix {

// A text the developer tools show, named by its string-table key ("devtools.crypto.err.key");
// `number` fills the one integer placeholder of keys that have one.
struct DevMessage {
    QString key;
    std::optional<int> number;

    // The text in the user's language, `number` filled in the current locale.
    QString text() const;

    // What an editor says of a text past its bound, with the bound's number.
    static DevMessage exceeding(TextBound bound, TextBound::Excess excess);

    bool operator==(const DevMessage &) const = default;
};

// The outcome of an operation that can fail on what the user typed: exactly one of `text`
// and `error` is present.
struct DevResult {
    std::optional<QString> text;
    std::optional<DevMessage> error;

    static DevResult success(QString value) { return {std::move(value), std::nullopt}; }
    static DevResult failure(QString key, std::optional<int> number = std::nullopt)
    {
        return {std::nullopt, DevMessage{std::move(key), number}};
    }
};

} // namespace tavrix
