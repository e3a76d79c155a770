#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Core/PluralForms.h"
#include "DAVev/Core/StringTable.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrix;

namespace {

const char *const localeVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

void writeTable(const QString &folder, const QString &file, const QString &text)
{
    QDir().mkpath(folder);
    QFile out(folder + "/" + file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
}

class L10nTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : localeVariables) {
            saved.push_back(qgetenv(name));
            qunsetenv(name);
        }
        const QString root = test::TestHome::path() + "/tables";
        writeTable(root + "/en.lproj", "Localizable.strings",
                   "/* English */\n\"menu.quit\" = \"Quit Tavrix\";\n\"only.en\" = \"English only\";\n"
                   "\"percent\" = \"100% sure\";\n\"count\" = \"%d items in %@\";\n"
                   "\"files\" = \"%d files\";\n\"files#one\" = \"%d file\";\n\"sent\" = \"%d of %d files sent\";\n"
                   "\"sent#one\" = \"%d of %d file sent\";\n");
        writeTable(root + "/en.lproj", "Zz.strings", "// a second file of the same table\n\"extra.key\" = \"Extra\";\n");
        writeTable(root + "/de.lproj", "Localizable.strings", "\"menu.quit\" = \"Tavrix beenden\";\n");
        writeTable(root + "/ja.lproj", "Localizable.strings", "\"menu.quit\" = \"Tavrixを終了\";\n\"files\" = \"%d 個のファイル\";\n");
        writeTable(root + "/ru.lproj", "Localizable.strings",
                   "\"files\" = \"%d файла\";\n\"files#one\" = \"%d файл\";\n\"files#few\" = \"%d файла\";\n"
                   "\"files#many\" = \"%d файлов\";\n");
        writeTable(root + "/zh-hans.lproj", "Localizable.strings", "\"menu.quit\" = \"退出 Tavrix\";\n");
        writeTable(root + "/ko.lproj", "Localizable.strings", "/* nothing yet */\n");
        L10n::setTablesFolder(root);
        L10n::setStoredChoice(std::nullopt);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < std::size(localeVariables); ++i) {
            if (saved[i].isNull())
                qunsetenv(localeVariables[i]);
            else
                qputenv(localeVariables[i], saved[i]);
        }
        L10n::setTablesFolder(ModuleBundle::get().path());
        L10n::setStoredChoice(std::nullopt);
    }

    std::vector<QByteArray> saved;
    platform::Preferences preferences{test::TestHome::path() + "/prefs.json"};
};

} // namespace

TEST_F(L10nTest, SystemLanguageSelectsTheTable)
{
    qputenv("LANGUAGE", "de:en");
    EXPECT_EQ(L10n::currentCode(), "de");
    EXPECT_EQ(L10n::string("menu.quit"), "Tavrix beenden");
    EXPECT_EQ(L10n::string("only.en"), "English only");
    qputenv("LANGUAGE", "sv_SE:fi");
    EXPECT_EQ(L10n::currentCode(), "en");
    EXPECT_EQ(L10n::string("menu.quit"), "Quit Tavrix");
}

TEST_F(L10nTest, BestCodeMatchesLocaleNames)
{
    const std::pair<QStringList, QString> cases[] = {
        {{"de_DE.UTF-8"}, "de"},
        {{"zh_CN.UTF-8"}, "zh-Hans"},
        {{"zh_TW"}, "zh-Hant"},
        {{"zh-Hant-HK"}, "zh-Hant"},
        {{"zh"}, "zh-Hans"},
        {{"pt_PT"}, "pt-BR"},
        {{"pt-BR"}, "pt-BR"},
        {{"in_ID"}, "id"},
        {{"sr_RS@latin", "fr_CA"}, "fr"},
        {{"sv", "nb"}, "en"},
        {{}, "en"},
    };
    for (const auto &[preferred, expected] : cases)
        EXPECT_EQ(L10n::bestCode(preferred), expected) << preferred.join(',').toStdString();
}

TEST_F(L10nTest, EnvironmentOrderAndPlainLocales)
{
    qputenv("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(L10n::resolveSystemCode(), "ja");
    qputenv("LC_MESSAGES", "ko_KR.UTF-8");
    EXPECT_EQ(L10n::resolveSystemCode(), "ko");
    qputenv("LC_ALL", "C.UTF-8");
    EXPECT_EQ(L10n::resolveSystemCode(), "en");
    qputenv("LANGUAGE", "fr");
    EXPECT_EQ(L10n::resolveSystemCode(), "fr");
}

TEST_F(L10nTest, FallbackChain)
{
    L10n::setStoredChoice(QStringLiteral("ko"));
    EXPECT_EQ(L10n::string("only.en"), "English only");
    EXPECT_EQ(L10n::string("extra.key"), "Extra");
    EXPECT_EQ(L10n::string("no.such.key"), "no.such.key");
    // A language without a folder reads English.
    L10n::setStoredChoice(QStringLiteral("vi"));
    EXPECT_EQ(L10n::string("menu.quit"), "Quit Tavrix");
    // A lower-case folder serves its code.
    L10n::setStoredChoice(QStringLiteral("zh-Hans"));
    EXPECT_EQ(L10n::string("menu.quit"), QString::fromUtf8("退出 Tavrix"));
}

TEST_F(L10nTest, EmptyTextIsATextNotAMissingKey)
{
    writeTable(test::TestHome::path() + "/tables/fr.lproj", "Localizable.strings", "\"menu.quit\" = \"\";\n");
    L10n::setStoredChoice(QStringLiteral("fr"));
    EXPECT_EQ(L10n::string("menu.quit"), QString());
}

TEST_F(L10nTest, UnknownStoredCodeMeansEnglishButSystemChoice)
{
    qputenv("LANGUAGE", "de");
    preferences.set("tv.lang", QStringLiteral("xx"));
    LocalizationManager manager;
    manager.attach(preferences);
    EXPECT_EQ(manager.language(), AppLanguage::system);
    EXPECT_EQ(L10n::currentCode(), "en");
    EXPECT_EQ(L10n::string("menu.quit"), "Quit Tavrix");
}

TEST_F(L10nTest, SwitchingAtRunTimePublishesAndTakesEffectAtOnce)
{
    qputenv("LANGUAGE", "de");
    LocalizationManager manager;
    manager.attach(preferences);
    EXPECT_EQ(manager.language(), AppLanguage::system);
    EXPECT_EQ(L10n::string("menu.quit"), "Tavrix beenden");

    QSignalSpy published(&manager, &LocalizationManager::languageChanged);
    manager.set(AppLanguage::ja);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(preferences.stringValue("tv.lang"), std::optional<QString>("ja"));
    EXPECT_EQ(L10n::string("menu.quit"), QString::fromUtf8("Tavrixを終了"));
    EXPECT_EQ(manager.effectiveCode(), "ja");

    manager.set(AppLanguage::ja);
    EXPECT_EQ(published.count(), 1) << "the same language changes nothing";

    manager.set(AppLanguage::system);
    EXPECT_EQ(preferences.stringValue("tv.lang"), std::optional<QString>("system"));
    EXPECT_EQ(L10n::string("menu.quit"), "Tavrix beenden");
}

TEST_F(L10nTest, ChoiceSurvivesARestart)
{
    preferences.set("tv.lang", QStringLiteral("zh-Hant"));
    LocalizationManager manager;
    manager.attach(preferences);
    EXPECT_EQ(manager.language(), AppLanguage::zhHant);
    EXPECT_EQ(LocalizationManager::apiAcceptLanguage(), "zh");
}

TEST_F(L10nTest, ApiAcceptLanguage)
{
    const std::pair<const char *, const char *> cases[] = {{"zh-Hans", "zh"}, {"zh-Hant", "zh"}, {"ja", "en"}, {"en", "en"}, {"de", "en"}};
    for (const auto &[code, expected] : cases) {
        L10n::setStoredChoice(QString::fromLatin1(code));
        EXPECT_EQ(LocalizationManager::apiAcceptLanguage(), expected) << code;
    }
}

TEST_F(L10nTest, LFormatsOnlyWithArguments)
{
    L10n::setStoredChoice(QStringLiteral("en"));
    EXPECT_EQ(L("percent"), "100% sure");
    EXPECT_EQ(L("count", 3, QStringLiteral("Downloads")), "3 items in Downloads");
}

TEST_F(L10nTest, CountedTextsFollowTheLanguagesPluralRules)
{
    struct Case {
        const char *code;
        std::int64_t count;
        const char *expected;
    };
    const Case cases[] = {
        {"en", 1, "1 file"},          {"en", 0, "0 files"},       {"en", 2, "2 files"},       {"en", 21, "21 files"},
        {"ru", 1, "1 файл"},          {"ru", 2, "2 файла"},       {"ru", 5, "5 файлов"},      {"ru", 21, "21 файл"},
        {"ru", 11, "11 файлов"},      {"ru", 22, "22 файла"},     {"ru", 111, "111 файлов"},  {"ja", 1, "1 個のファイル"},
        {"ja", 5, "5 個のファイル"},
        // A table without the key, and a language without a folder, read English by English rules.
        {"de", 1, "1 file"},          {"vi", 1, "1 file"},        {"de", 3, "3 files"},
    };
    for (const Case &c : cases) {
        L10n::setStoredChoice(QString::fromLatin1(c.code));
        EXPECT_EQ(Lp("files", c.count), QString::fromUtf8(c.expected)) << c.code << " " << c.count;
    }
    L10n::setStoredChoice(QStringLiteral("en"));
    EXPECT_EQ(Lp("sent", 1, 0, 1), "0 of 1 file sent") << "the count chooses, the arguments fill in";
    EXPECT_EQ(Lp("sent", 3, 1, 3), "1 of 3 files sent");
    EXPECT_EQ(Lp("no.such.key", 1), "no.such.key");
}

TEST(PluralForms, CategoriesOfTheOfferedLanguages)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"en", {"one"}},          {"de", {"one"}},          {"ru", {"few", "many", "one"}}, {"fr", {"many", "one"}},
        {"pt-BR", {"many", "one"}}, {"hi", {"one"}},        {"ja", {}},                     {"zh-Hant", {}},
        {"id", {}},               {"vi", {}},               {"ko", {}},
    };
    for (const auto &[code, expected] : cases)
        EXPECT_EQ(PluralForms::variantCategories(QString::fromLatin1(code)), expected) << code;
    EXPECT_EQ(PluralForms::category("ru", 21), "one");
    EXPECT_EQ(PluralForms::category("fr", 0), "one");
    EXPECT_EQ(PluralForms::category("ja", 1), "other");
}

TEST(AppLanguage, CodesNamesAndOrder)
{
    const auto &all = AppLanguages::allCases();
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all.front(), AppLanguage::system);
    EXPECT_EQ(AppLanguages::rawValue(AppLanguage::indonesian), "id");
    EXPECT_EQ(AppLanguages::displayName(AppLanguage::zhHans), QString::fromUtf8("简体中文"));
    EXPECT_EQ(AppLanguages::displayName(AppLanguage::system), "System");
    EXPECT_EQ(AppLanguages::fromRawValue("pt-BR"), AppLanguage::ptBR);
    EXPECT_EQ(AppLanguages::fromRawValue("zh-hans"), std::nullopt);
    EXPECT_EQ(AppLanguages::fromRawValue(""), std::nullopt);
    for (AppLanguage language : all)
        EXPECT_EQ(AppLanguages::fromRawValue(AppLanguages::rawValue(language)), language);
}

TEST(StringTable, ParsesEscapesCommentsAndReportsFaults)
{
    StringTable table;
    EXPECT_EQ(table.parse("/* c */ \"a\" = \"x\\\"y\\\\z\\n\";\n// line\n\"b\"=\"2\";", "t.strings"), QStringList());
    EXPECT_EQ(table.value("a"), std::optional<QString>("x\"y\\z\n"));
    EXPECT_EQ(table.value("b"), std::optional<QString>("2"));
    EXPECT_EQ(table.parse("\"a\" = \"dup\";", "u.strings"), QStringList{"u.strings:1: duplicate key a"});
    EXPECT_EQ(table.value("a"), std::optional<QString>("x\"y\\z\n")) << "the first definition wins";
    EXPECT_EQ(table.parse("\"c\" = \"1\";\n\"d\" = \"2\"\n\"e\" = \"3\";", "v.strings"), QStringList{"v.strings:2: expected \"key\" = \"value\";"});
    EXPECT_EQ(table.parse("/* open", "w.strings"), QStringList{"w.strings:1: unterminated comment"});
    EXPECT_EQ(table.faults().size(), 3);
}
