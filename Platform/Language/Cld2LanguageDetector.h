#pragma once

#include "Platform/Language/LanguageDetector.h"

namespace tavrix::platform {

// CLD2's answer; where CLD2 is unsure (a short CJK phrase), the text's dominant script decides
// when it names a language. Any thread.
class Cld2LanguageDetector : public LanguageDetector {
public:
    QString detect(const QString &text) const override;
};

} // namespace tavrix::platform
