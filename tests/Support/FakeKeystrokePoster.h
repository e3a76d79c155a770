#pragma once

#include "Platform/Input/KeystrokePoster.h"

namespace tavrix::test {

// Counts the pastes asked for; `failure` is what a poster without XTest would answer.
class FakeKeystrokePoster final : public platform::KeystrokePoster {
public:
    int pastes = 0;
    std::optional<QString> failure;

    std::optional<QString> postPaste() override
    {
        if (failure)
            return failure;
        ++pastes;
        return std::nullopt;
    }
};

} // namespace tavrix::test
