#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tavrix {

// The interface languages the user can choose, plus following the system.
enum class AppLanguage { system, en, zhHans, zhHant, es, ptBR, fr, de, it, ru, ja, ko, tr, vi, indonesian, hi };

namespace AppLanguages {

// Every choice in menu order, `system` first.
const std::vector<AppLanguage> &allCases();
// The language code ("zh-Hans", "id", …; "system" for the system choice).
QString rawValue(AppLanguage language);
// Accepts exactly the sixteen codes, case-sensitively.
std::optional<AppLanguage> fromRawValue(const QString &code);
// The fixed native name ("简体中文"); "System" for the system choice.
QString displayName(AppLanguage language);

} // namespace AppLanguages

} // namespace tavrix
