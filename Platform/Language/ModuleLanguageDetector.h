#pragma once

#include "Platform/Language/LanguageDetector.h"

namespace tavrix::platform {

// CLD2's detector, in a module of its own (libtavrix-language.so beside the executable) opened
// by the first detection: a process that never detects a language maps no CLD2. Any thread.
class ModuleLanguageDetector : public LanguageDetector {
public:
    Detection detect(const QString &text, const QStringList &candidates) const override;
};

using LanguageDetectorEntry = const LanguageDetector *(*)();
inline constexpr char languageModuleFile[] = "libtavrix-language.so";
inline constexpr char languageDetectorSymbol[] = "tavrix_language_detector";

} // namespace tavrix::platform
