#pragma once

#include "DAVev/Core/L10n.h"

namespace tavrix::test {

// Texts come from one language's table while it lives; the system's choice again afterwards.
class ChosenLanguage {
public:
    explicit ChosenLanguage(const QString &code) { L10n::setStoredChoice(code); }
    ~ChosenLanguage() { L10n::setStoredChoice(std::nullopt); }
    ChosenLanguage(const ChosenLanguage &) = delete;
    ChosenLanguage &operator=(const ChosenLanguage &) = delete;
};

} // namespace tavrix::test
