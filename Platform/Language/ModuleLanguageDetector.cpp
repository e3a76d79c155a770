#include "Platform/Language/ModuleLanguageDetector.h"

#include "Platform/Runtime/ToolModule.h"

namespace tavrix::platform {

Detection ModuleLanguageDetector::detect(const QString &text, const QStringList &candidates) const
{
    const auto entry = ToolModule::resolve(languageModuleFile, languageDetectorSymbol);
    if (const auto *reason = std::get_if<QString>(&entry))
        return DetectionUnavailable{
            QStringLiteral("the language detection could not be loaded (%1). Reinstall Tavrix and try again.")
                .arg(*reason)};
    return reinterpret_cast<LanguageDetectorEntry>(std::get<ToolModule::Symbol>(entry))()->detect(text, candidates);
}

} // namespace tavrix::platform
