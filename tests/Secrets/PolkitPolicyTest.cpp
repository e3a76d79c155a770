#include "DAVev/Core/StringTable.h"
#include "Platform/Secrets/PolkitOwnerAuthentication.h"
#include "tests/Support/TestPaths.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// "tag" or "tag@language" of each element with text, and "action@id".
QMap<QString, QString> policyEntries(QIODevice &device)
{
    QMap<QString, QString> entries;
    QXmlStreamReader xml(&device);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("action"))
            entries.insert(QStringLiteral("action@id"), xml.attributes().value(QStringLiteral("id")).toString());
        const QString language = xml.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString key = xml.name().toString() + (language.isEmpty() ? QString() : u'@' + language);
        if (xml.name() != QLatin1String("policyconfig") && xml.name() != QLatin1String("action") && xml.name() != QLatin1String("defaults"))
            entries.insert(key, xml.readElementText());
    }
    return entries;
}

QString tableText(const QString &language, const QString &key)
{
    const auto table = StringTable::loadFolder((test::testsDir() + "/../DAVev/Resources/%1.lproj").arg(language));
    return table ? table->value(key).value_or(QString()) : QString();
}

} // namespace

TEST(PolkitPolicy, AsksTheActiveOwnerEveryTimeInBothLanguages)
{
    QFile file(test::testsDir() + "/../App/polkit/me.melnor.tavrix.policy");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QMap<QString, QString> policy = policyEntries(file);
    EXPECT_EQ(policy.value("action@id"), platform::PolkitOwnerAuthentication::actionId);
    EXPECT_EQ(policy.value("allow_active"), "auth_self");
    EXPECT_EQ(policy.value("allow_any"), "no");
    EXPECT_EQ(policy.value("allow_inactive"), "no");
    const QString english = tableText(QStringLiteral("en"), QStringLiteral("auth.lock.reason"));
    const QString chinese = tableText(QStringLiteral("zh-Hans"), QStringLiteral("auth.lock.reason"));
    ASSERT_FALSE(english.isEmpty());
    ASSERT_FALSE(chinese.isEmpty());
    EXPECT_EQ(policy.value("message"), english);
    EXPECT_EQ(policy.value("message@zh_CN"), chinese);
}
