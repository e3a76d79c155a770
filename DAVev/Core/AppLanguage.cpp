#include "DAVev/Core/AppLanguage.h"

#include <algorithm>
#include <array>

namespace tavrix::AppLanguages {

namespace {

struct Row {
    AppLanguage language;
    const char *code;
    const char *name;
};

const std::array<Row, 16> rows{{
    {AppLanguage::system, "system", "System"},
    {AppLanguage::en, "en", "English"},
    {AppLanguage::zhHans, "zh-Hans", "简体中文"},
    {AppLanguage::zhHant, "zh-Hant", "繁體中文"},
    {AppLanguage::es, "es", "Español"},
    {AppLanguage::ptBR, "pt-BR", "Português (Brasil)"},
    {AppLanguage::fr, "fr", "Français"},
    {AppLanguage::de, "de", "Deutsch"},
    {AppLanguage::it, "it", "Italiano"},
    {AppLanguage::ru, "ru", "Русский"},
    {AppLanguage::ja, "ja", "日本語"},
    {AppLanguage::ko, "ko", "한국어"},
    {AppLanguage::tr, "tr", "Türkçe"},
    {AppLanguage::vi, "vi", "Tiếng Việt"},
    {AppLanguage::indonesian, "id", "Bahasa Indonesia"},
    {AppLanguage::hi, "hi", "हिन्दी"},
}};

const Row &rowOf(AppLanguage language)
{
    return *std::find_if(rows.begin(), rows.end(), [language](const Row &row) { return row.language == language; });
}

} // namespace

const std::vector<AppLanguage> &allCases()
{
    static const std::vector<AppLanguage> all = [] {
        std::vector<AppLanguage> list;
        for (const Row &row : rows)
            list.push_back(row.language);
        return list;
    }();
    return all;
}

QString rawValue(AppLanguage language)
{
    return QString::fromUtf8(rowOf(language).code);
}

std::optional<AppLanguage> fromRawValue(const QString &code)
{
    for (const Row &row : rows) {
        if (code == QString::fromUtf8(row.code))
            return row.language;
    }
    return std::nullopt;
}

QString displayName(AppLanguage language)
{
    return QString::fromUtf8(rowOf(language).name);
}

} // namespace tavrix::AppLanguages
