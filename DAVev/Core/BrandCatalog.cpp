#include "DAVev/Core/BrandCatalog.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace tavrix {

namespace {

const QSet<QString> &logoSet()
{
    static const QSet<QString> set(BrandCatalog::bundledLogos().begin(), BrandCatalog::bundledLogos().end());
    return set;
}

const QHash<QString, QString> &brandAliases()
{
    static const QHash<QString, QString> aliases{
        {"gmail", "google"}, {"googlemail", "google"}, {"googleaccount", "google"}, {"twitter", "x"},
        {"amazonwebservices", "aws"}, {"amazonaws", "aws"}, {"microsoftazure", "azure"}, {"azuredevops", "azure"},
        {"microsoftaccount", "microsoft"}, {"outlook", "microsoft"}, {"live", "microsoft"}, {"msft", "microsoft"},
        {"aliyun", "alibabacloud"}, {"alibaba", "alibabacloud"}, {"protonmail", "proton"}, {"protonme", "proton"},
        {"protonvpn", "proton"}, {"epic", "epicgames"}, {"epicgamesstore", "epicgames"}, {"riot", "riotgames"},
        {"leagueoflegends", "riotgames"}, {"valorant", "riotgames"}, {"blizzard", "battlenet"}, {"battle", "battlenet"},
        {"psn", "playstation"}, {"sony", "playstation"}, {"fb", "facebook"}, {"fbmeta", "meta"},
        {"chatgpt", "openai"}, {"gpt", "openai"}, {"transferwise", "wise"}, {"dodopayment", "dodopayments"},
        {"nowpayment", "nowpayments"},
    };
    return aliases;
}

// Letters, marks and digits of the lower-cased name, by code point.
QString alphanumerics(const QString &name)
{
    QString kept;
    const QString lower = name.toLower();
    for (const char32_t point : lower.toUcs4()) {
        const auto category = QChar::category(point);
        const bool letter = category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
        const bool mark = category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing;
        const bool digit = category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other;
        if (letter || mark || digit)
            kept += QString::fromUcs4(&point, 1);
    }
    return kept;
}

qsizetype graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

std::optional<QString> known(const QString &name)
{
    if (const auto alias = brandAliases().constFind(name); alias != brandAliases().constEnd())
        return *alias;
    if (logoSet().contains(name))
        return name;
    return std::nullopt;
}

} // namespace

const QStringList &BrandCatalog::bundledLogos()
{
    static const QStringList logos{
        "1password", "adobe", "alibabacloud", "amazon", "apple", "atlassian", "auth0", "aws", "azure", "battlenet",
        "binance", "bitbucket", "bitwarden", "cloudflare", "coinbase", "digitalocean", "discord", "docker", "dropbox", "ebay",
        "epicgames", "facebook", "figma", "github", "gitlab", "godaddy", "google", "instagram", "kraken", "linkedin",
        "meta", "microsoft", "namecheap", "netlify", "nintendo", "nordvpn", "notion", "npm", "okta", "paypal",
        "playstation", "proton", "reddit", "riotgames", "shopify", "slack", "steam", "stripe", "telegram", "twitch",
        "vercel", "whatsapp", "x", "zoom", "dodopayments", "nowpayments", "obsidian", "snapchat", "openai", "wise",
    };
    return logos;
}

std::optional<QString> BrandCatalog::slug(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const QString reduced = alphanumerics(*name);
    if (reduced.isEmpty())
        return std::nullopt;
    if (const auto direct = known(reduced))
        return direct;
    static const QStringList endings{"com", "io", "org", "net", "app", "co", "us", "tv", "so", "me"};
    const qsizetype length = graphemes(reduced);
    for (const QString &ending : endings) {
        if (!reduced.endsWith(ending) || ending.size() >= length)
            continue;
        if (const auto stem = known(reduced.chopped(ending.size())))
            return stem;
    }
    return std::nullopt;
}

int BrandCatalog::hue(const QString &name)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : name.toLower().toUtf8()) {
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    return int(hash % 360);
}

BrandTileStyle BrandCatalog::tileStyle(const std::optional<QString> &name)
{
    if (auto logo = slug(name))
        return {std::move(logo), Qt::white, Qt::black};
    return letterStyle(name);
}

BrandTileStyle BrandCatalog::letterStyle(const std::optional<QString> &name)
{
    const QColor colour = QColor::fromHsvF(float(hue(name.value_or(QStringLiteral("?")))) / 360.0f, 0.52f, 0.6f);
    return {std::nullopt, colour, Qt::white};
}

} // namespace tavrix
