#pragma once

#include "Platform/Recognition/TextRecognizer.h"

#include <optional>

namespace tavrix::test {

// What one awaited recognition handed back, and how many times it did.
struct RecognitionOutcome {
    int deliveries = 0;
    QString text;
    std::optional<QString> error;
};

inline QCoro::Task<void> collect(QCoro::Task<QString> recognition, RecognitionOutcome &outcome)
{
    try {
        outcome.text = co_await std::move(recognition);
    } catch (const platform::TextRecognitionError &error) {
        outcome.error = error.message();
    }
    ++outcome.deliveries;
}

} // namespace tavrix::test
