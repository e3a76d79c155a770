#include "DAVev/Core/L10n.h"

#include "DAVev/Core/AppLanguage.h"
#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Core/PluralForms.h"
#include "DAVev/Core/StringTable.h"

#include <mutex>

namespace tavrix {

namespace {

struct State {
    std::mutex lock;
    std::optional<QString> storedChoice;
    std::optional<QString> tablesFolder;
    QString cachedCode;
    std::shared_ptr<const StringTable> cachedTable;
    std::shared_ptr<const StringTable> english;
};

State &state()
{
    static State s;
    return s;
}

QString tablesFolder()
{
    {
        std::lock_guard guard(state().lock);
        if (state().tablesFolder)
            return *state().tablesFolder;
    }
    return ModuleBundle::get().path();
}

bool isPlainLocale(const QString &name)
{
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX") || name.startsWith(QLatin1String("C."));
}

// One preferred language against the fifteen codes.
std::optional<QString> codeFor(const QString &name)
{
    QString tag = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList parts = tag.toLower().split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    QString language = parts.front();
    if (language == QLatin1String("zh")) {
        const bool traditional = parts.contains(QLatin1String("hant")) || parts.contains(QLatin1String("tw"))
            || parts.contains(QLatin1String("hk")) || parts.contains(QLatin1String("mo"));
        return traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    }
    if (language == QLatin1String("pt"))
        return QStringLiteral("pt-BR");
    if (language == QLatin1String("in")) // the former code of Indonesian
        language = QStringLiteral("id");
    for (AppLanguage candidate : AppLanguages::allCases()) {
        if (candidate != AppLanguage::system && AppLanguages::rawValue(candidate) == language)
            return language;
    }
    return std::nullopt;
}

QStringList environmentLanguages()
{
    QStringList preferred;
    for (const QString &entry : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        preferred << entry;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            preferred << value;
            break;
        }
    }
    preferred.removeIf(isPlainLocale);
    return preferred;
}

} // namespace

QString L10n::string(const QString &key)
{
    if (auto text = table(currentCode())->value(key))
        return *text;
    return englishTable()->value(key).value_or(key);
}

QString L10n::countedString(const QString &key, std::int64_t count)
{
    const QString code = currentCode();
    const auto current = table(code);
    const auto english = englishTable();
    // A language without a folder reads the English table, so English rules pick its form.
    if (current != english) {
        if (auto text = countedValue(*current, code, key, count))
            return *text;
    }
    return countedValue(*english, QStringLiteral("en"), key, count).value_or(key);
}

std::optional<QString> L10n::countedValue(const StringTable &table, const QString &code, const QString &key,
                                          std::int64_t count)
{
    if (auto text = table.value(key + QLatin1Char('#') + PluralForms::category(code, count)))
        return text;
    return table.value(key);
}

QString L10n::currentCode()
{
    std::optional<QString> choice;
    {
        std::lock_guard guard(state().lock);
        choice = state().storedChoice;
    }
    if (!choice || *choice == QLatin1String("system"))
        return resolveSystemCode();
    const auto language = AppLanguages::fromRawValue(*choice);
    return language ? *choice : QStringLiteral("en");
}

QString L10n::resolveSystemCode()
{
    return bestCode(environmentLanguages());
}

QString L10n::bestCode(const QStringList &preferred)
{
    for (const QString &name : preferred) {
        if (auto code = codeFor(name))
            return *code;
    }
    return QStringLiteral("en");
}

void L10n::setStoredChoice(const std::optional<QString> &code)
{
    std::lock_guard guard(state().lock);
    state().storedChoice = code;
    state().cachedCode.clear();
    state().cachedTable.reset();
}

void L10n::setTablesFolder(const QString &folder)
{
    std::lock_guard guard(state().lock);
    state().tablesFolder = folder;
    state().cachedCode.clear();
    state().cachedTable.reset();
    state().english.reset();
}

std::shared_ptr<const StringTable> L10n::loadTable(const QString &code)
{
    const QString folder = tablesFolder();
    if (auto table = StringTable::loadFolder(folder + QLatin1Char('/') + code + QStringLiteral(".lproj")))
        return std::make_shared<const StringTable>(std::move(*table));
    // A folder named in lower case ("zh-hans.lproj") also serves its code.
    if (code.toLower() != code) {
        if (auto table = StringTable::loadFolder(folder + QLatin1Char('/') + code.toLower() + QStringLiteral(".lproj")))
            return std::make_shared<const StringTable>(std::move(*table));
    }
    return nullptr;
}

std::shared_ptr<const StringTable> L10n::table(const QString &code)
{
    {
        std::lock_guard guard(state().lock);
        if (state().cachedTable && state().cachedCode == code)
            return state().cachedTable;
    }
    auto loaded = loadTable(code);
    if (!loaded)
        loaded = englishTable();
    std::lock_guard guard(state().lock);
    state().cachedCode = code;
    state().cachedTable = loaded;
    return loaded;
}

std::shared_ptr<const StringTable> L10n::englishTable()
{
    {
        std::lock_guard guard(state().lock);
        if (state().english)
            return state().english;
    }
    auto loaded = loadTable(QStringLiteral("en"));
    if (!loaded)
        loaded = std::make_shared<const StringTable>(StringTable::loadFolder(tablesFolder()).value_or(StringTable()));
    std::lock_guard guard(state().lock);
    if (!state().english)
        state().english = loaded;
    return state().english;
}

} // namespace tavrix
