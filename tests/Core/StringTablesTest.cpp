#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Core/PluralForms.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/ShippedTables.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>

using namespace tavrix;
using test::TableFile;

namespace {

// The arguments a text takes, by position: "d,@" for "%d of %@" and for "%2$@ … %1$d" alike.
// Integers, decimals and objects are told apart; width, precision and length are not.
QString placeholders(const QString &text)
{
    static const QRegularExpression specifier(
        QStringLiteral(R"(%(?:%|(?:([1-9]\d*)\$)?[-+ 0#]*\d*(?:\.\d*)?[hlqLzjt]*([@sdiuxXofFeEgGc]))?)"));
    std::map<int, QChar> types;
    int next = 0;
    for (auto match = specifier.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        if (found.captured() == QLatin1String("%%"))
            continue;
        if (found.capturedLength(2) == 0)
            return QStringLiteral("malformed \"") + found.captured() + u'"';
        const int index = found.capturedLength(1) ? found.captured(1).toInt() - 1 : next++;
        const QChar conversion = found.captured(2).at(0);
        const QChar type = QStringLiteral("@s").contains(conversion) ? u'@' : QStringLiteral("fFeEgG").contains(conversion) ? u'f' : u'd';
        if (types.count(index) && types[index] != type)
            return QStringLiteral("argument %1 used as two types").arg(index + 1);
        types[index] = type;
    }
    QStringList signature;
    for (const auto &[index, type] : types)
        signature << QString::number(index + 1) + u':' + type;
    return signature.join(u',');
}

struct Reference {
    QHash<QString, QString> fileOf;      // base key → English file
    QHash<QString, QString> text;        // base key → English text
    QSet<QString> counted;               // base keys English gives plural variants
    QSet<QString> files;
};

Reference englishReference(const QList<TableFile> &files)
{
    Reference english;
    for (const TableFile &file : files) {
        if (file.language != QLatin1String("en"))
            continue;
        english.files << file.name;
        for (const QString &key : file.table.keys()) {
            const QString base = key.section(u'#', 0, 0);
            if (base != key)
                english.counted << base;
            else {
                english.fileOf.insert(key, file.name);
                english.text.insert(key, *file.table.value(key));
            }
        }
    }
    return english;
}

// What one language's file does wrong against English, "<code>.lproj/<file>: what".
QStringList fileFaults(const TableFile &file, const Reference &english)
{
    QStringList faults;
    for (const QString &fault : file.faults)
        faults << file.language + QStringLiteral(".lproj/") + fault;
    const auto fault = [&](const QString &key, const QString &what) { faults << file.path() + QStringLiteral(": ") + key + u' ' + what; };
    if (!english.files.contains(file.name)) {
        faults << file.path() + QStringLiteral(": a file English does not have");
        return faults;
    }
    const QStringList categories = PluralForms::variantCategories(file.language);
    QStringList keys = file.table.keys();
    keys.sort();
    for (const QString &key : keys) {
        const QString text = *file.table.value(key);
        const QString base = key.section(u'#', 0, 0);
        if (english.fileOf.value(base) != file.name) {
            fault(key, QStringLiteral("is not a key of English ") + file.name);
            continue;
        }
        if (base != key && (!english.counted.contains(base) || !categories.contains(key.section(u'#', 1))))
            fault(key, QStringLiteral("is a plural variant that is not allowed here (%1 has: %2)")
                           .arg(file.language, categories.isEmpty() ? QStringLiteral("none") : categories.join(u' ')));
        if (text.trimmed().isEmpty())
            fault(key, QStringLiteral("has an empty text"));
        const QString expected = placeholders(english.text.value(base));
        if (const QString found = placeholders(text); found != expected)
            fault(key, QStringLiteral("has placeholders [%1], English [%2]").arg(found, expected));
    }
    for (auto it = english.fileOf.cbegin(); it != english.fileOf.cend(); ++it) {
        if (it.value() != file.name)
            continue;
        if (!file.table.value(it.key()))
            fault(it.key(), QStringLiteral("is missing"));
        if (!english.counted.contains(it.key()))
            continue;
        for (const QString &category : categories) {
            if (!file.table.value(it.key() + u'#' + category))
                fault(it.key() + u'#' + category, QStringLiteral("is missing (a counted key's plural variant)"));
        }
    }
    return faults;
}

// Every fault of every language, by language; English is checked against itself.
std::map<QString, QStringList> tableFaults(const QString &bundleFolder)
{
    const QList<TableFile> files = test::readTableFiles(bundleFolder);
    const Reference english = englishReference(files);
    std::map<QString, QStringList> faults;
    QHash<QString, QSet<QString>> filesOf;
    for (const TableFile &file : files) {
        faults[file.language] << fileFaults(file, english);
        filesOf[file.language] << file.name;
    }
    for (auto it = filesOf.cbegin(); it != filesOf.cend(); ++it) {
        for (const QString &name : english.files) {
            if (!it.value().contains(name))
                faults[it.key()] << it.key() + QStringLiteral(".lproj/") + name + QStringLiteral(": missing file");
        }
    }
    for (auto &[language, found] : faults)
        found.sort();
    return faults;
}

QString report(const QStringList &faults)
{
    const qsizetype shown = std::min<qsizetype>(faults.size(), 60);
    QString text = faults.mid(0, shown).join(u'\n');
    if (shown < faults.size())
        text += QStringLiteral("\n… and %1 more").arg(faults.size() - shown);
    return text;
}

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(StringTables, EveryLanguageHoldsEveryEnglishKeyWithItsPlaceholdersAndPluralForms)
{
    const QString bundle = ModuleBundle::get().path();
    EXPECT_EQ(QDir(bundle).entryList({"*.lproj"}, QDir::Dirs).size(), 15);
    const auto faults = tableFaults(bundle);
    ASSERT_TRUE(faults.count("en"));
    for (const auto &[language, found] : faults)
        EXPECT_TRUE(found.isEmpty()) << found.size() << " faults in " << language.toStdString() << ":\n"
                                     << report(found).toStdString();
}

TEST(StringTables, EachKindOfFaultIsReportedWithItsFileAndKey)
{
    const QString bundle = test::TestHome::path() + "/bundle";
    write(bundle + "/en.lproj/A.strings",
          "\"plain\" = \"Plain\";\n\"files\" = \"%d files in %@\";\n\"files#one\" = \"%d file in %@\";\n\"pct\" = \"%d%% done\";\n");
    write(bundle + "/en.lproj/B.strings", "\"b\" = \"B\";\n");
    // Russian: two variants missing, a positional reordering that is fine, an empty text.
    write(bundle + "/ru.lproj/A.strings",
          "\"plain\" = \"\";\n\"files\" = \"%2$@: %1$d файлов\";\n\"files#one\" = \"%2$@: %1$d файл\";\n\"pct\" = \"%d%% готово\";\n");
    write(bundle + "/ru.lproj/B.strings", "\"b\" = \"Б\";\n");
    // Japanese: a variant its language has no use for, a swapped type, an extra key, a missing file.
    write(bundle + "/ja.lproj/A.strings",
          "\"plain\" = \"プレーン\";\n\"files\" = \"%@ に %@ 個\";\n\"files#one\" = \"%d\";\n\"pct\" = \"%d%% 完了\";\n\"extra\" = \"余分\";\n");
    // German: a malformed line, a key in the wrong file.
    write(bundle + "/de.lproj/A.strings", "\"plain\" = \"Schlicht\";\n\"files\" = \"%d Dateien in %@\"\n");
    write(bundle + "/de.lproj/B.strings", "\"b\" = \"B\";\n\"pct\" = \"%d%% fertig\";\n");

    const auto faults = tableFaults(bundle);
    EXPECT_EQ(faults.at("en"), QStringList());
    EXPECT_EQ(faults.at("ru"), (QStringList{
                                   "ru.lproj/A.strings: files#few is missing (a counted key's plural variant)",
                                   "ru.lproj/A.strings: files#many is missing (a counted key's plural variant)",
                                   "ru.lproj/A.strings: plain has an empty text",
                               }));
    EXPECT_EQ(faults.at("ja"), (QStringList{
                                   "ja.lproj/A.strings: extra is not a key of English A.strings",
                                   "ja.lproj/A.strings: files has placeholders [1:@,2:@], English [1:d,2:@]",
                                   "ja.lproj/A.strings: files#one has placeholders [1:d], English [1:d,2:@]",
                                   "ja.lproj/A.strings: files#one is a plural variant that is not allowed here (ja has: none)",
                                   "ja.lproj/B.strings: missing file",
                               }));
    const QStringList german = faults.at("de");
    EXPECT_TRUE(german.contains("de.lproj/A.strings:2: expected \"key\" = \"value\";")) << german.join('\n').toStdString();
    EXPECT_TRUE(german.contains("de.lproj/A.strings: pct is missing")) << german.join('\n').toStdString();
    EXPECT_TRUE(german.contains("de.lproj/B.strings: pct is not a key of English B.strings")) << german.join('\n').toStdString();
}

TEST(StringTables, PlaceholdersAreComparedByPositionAndType)
{
    const std::pair<const char *, const char *> cases[] = {
        {"%d of %d items. %@", "1:d,2:d,3:@"},
        {"%3$@ — %2$d / %1$d", "1:d,2:d,3:@"},
        {"%lld found", "1:d"},
        {"%.1f GB", "1:f"},
        {"Health %d%% · 100%%", "1:d"},
        {"no arguments", ""},
        {"%1$@ and %1$d", "argument 1 used as two types"},
        {"at 100%", "malformed \"%\""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(placeholders(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}
