#pragma once

#include "Platform/Language/LanguageDetector.h"

namespace tavrix::platform {

// Built into libtavrix-language.so, never into the application (see ModuleLanguageDetector).
// CLD2's answer; where CLD2 is unsure (a short CJK phrase), the text's dominant script decides
// when it names a language, and otherwise the candidate that CLD2 scores highest when told to
// expect it. Any thread.
class Cld2LanguageDetector : public LanguageDetector {
public:
    Detection detect(const QString &text, const QStringList &candidates) const override;
};

} // namespace tavrix::platform
