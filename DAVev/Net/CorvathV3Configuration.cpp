#include "DAVev/Net/CorvathV3Configuration.h"

#include "Platform/Crypto/Crypto.h"
#include "Platform/Runtime/Bundle.h"

#include <QRegularExpression>

#include <utility>

namespace tavrix {

namespace {

const QString originVariable = QStringLiteral("TAVRIX_API_BASE");
const QString modeKey = QStringLiteral("TavrixAPIEnvironment");
const QString originKey = QStringLiteral("TavrixAPIBaseURL");

// Where the authority ("user@host:port") stands in the text; nothing without "://".
std::optional<std::pair<qsizetype, qsizetype>> writtenAuthority(const QString &origin)
{
    const qsizetype start = origin.indexOf(QLatin1String("://"));
    if (start < 0)
        return std::nullopt;
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    const qsizetype end = origin.indexOf(authorityEnd, start + 3);
    return std::make_pair(start + 3, (end < 0 ? origin.size() : end) - start - 3);
}

// The host of an authority without its trailing dots; the port, if any, stays.
QString withoutTrailingHostDots(const QString &authority)
{
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    const qsizetype hostEnd = colon > authority.lastIndexOf(QLatin1Char(']')) ? colon : authority.size();
    static const QRegularExpression trailingDots(QStringLiteral("\\.+$"));
    return authority.left(hostEnd).remove(trailingDots) + authority.mid(hostEnd);
}

// The origin as QUrl should read it, or nothing when its authority names a user. QUrl drops an
// empty user ("https://@host") and refuses a host ending in several dots, which the origin
// rules allow, so both are settled on the text.
std::optional<QString> preparedOrigin(const QString &origin)
{
    const auto authority = writtenAuthority(origin);
    if (!authority)
        return origin;
    const QString written = origin.mid(authority->first, authority->second);
    if (written.contains(QLatin1Char('@')))
        return std::nullopt;
    return QString(origin).replace(authority->first, authority->second, withoutTrailingHostDots(written));
}

} // namespace

const QUrl &CorvathV3Configuration::productionBaseURL()
{
    static const QUrl url(QStringLiteral("https://api.melnor.me"));
    return url;
}

const CorvathV3Environment &CorvathV3Configuration::production()
{
    static const CorvathV3Environment environment{QStringLiteral("production"), productionBaseURL(),
                                                  QStringLiteral("production")};
    return environment;
}

CorvathV3Configuration::Result CorvathV3Configuration::appEnvironment(const std::optional<QString> &mode,
                                                                      const std::optional<QString> &configuredOrigin,
                                                                      const QProcessEnvironment &processEnvironment)
{
    if (!mode)
        return ConfigurationError::invalidMode;
    const QString lowered = mode->toLower();
    if (lowered == QLatin1String("production"))
        return production();
    if (lowered == QLatin1String("staging"))
        return nonProduction(lowered, configuredOrigin);
    if (lowered == QLatin1String("development")) {
        if (!processEnvironment.contains(originVariable))
            return nonProduction(lowered, std::nullopt);
        return nonProduction(lowered, processEnvironment.value(originVariable));
    }
    return ConfigurationError::invalidMode;
}

CorvathV3Configuration::Result CorvathV3Configuration::appEnvironment(const platform::Bundle &bundle)
{
    return appEnvironment(bundle.infoString(modeKey), bundle.infoString(originKey),
                          QProcessEnvironment::systemEnvironment());
}

CorvathV3Configuration::Result CorvathV3Configuration::nonProduction(const QString &mode,
                                                                     const std::optional<QString> &origin)
{
    if (!origin || origin->isEmpty())
        return ConfigurationError::missingOrigin;
    const std::optional<QUrl> canonical = validatedBaseURL(*origin);
    if (!canonical)
        return ConfigurationError::unsafeOrigin;
    if (*canonical == productionBaseURL())
        return ConfigurationError::productionOriginInNonProduction;
    return CorvathV3Environment{mode, *canonical, storageNamespace(*canonical)};
}

std::optional<QUrl> CorvathV3Configuration::validatedBaseURL(const QString &origin)
{
    const std::optional<QString> prepared = preparedOrigin(origin);
    if (!prepared)
        return std::nullopt;
    const QUrl url(*prepared, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return std::nullopt;
    QUrl canonical;
    canonical.setScheme(QStringLiteral("https"));
    canonical.setHost(url.host().toLower());
    if (url.port() != 443)
        canonical.setPort(url.port());
    if (!canonical.isValid())
        return std::nullopt;
    return canonical;
}

QString CorvathV3Configuration::storageNamespace(const QUrl &url)
{
    const QUrl canonical = validatedBaseURL(url.toString(QUrl::FullyEncoded)).value_or(url);
    if (canonical == productionBaseURL())
        return QStringLiteral("production");
    const QByteArray digest = platform::Crypto::digest(platform::Crypto::Digest::sha256, canonical.toString(QUrl::FullyEncoded).toUtf8());
    return QString::fromLatin1(digest.left(10).toHex());
}

QString CorvathV3Configuration::explain(ConfigurationError error, const std::optional<QString> &mode)
{
    const QString lowered = mode.value_or(QString()).toLower();
    const QString key = lowered == QLatin1String("development") ? QStringLiteral("the environment variable ") + originVariable
                                                                : QStringLiteral("the bundle key ") + originKey;
    switch (error) {
    case ConfigurationError::invalidMode:
        return QStringLiteral("Tavrix cannot start: the bundle key %1 must be \"production\", \"staging\" or "
                              "\"development\" (found %2).")
            .arg(modeKey, mode ? QLatin1Char('"') + *mode + QLatin1Char('"') : QStringLiteral("nothing"));
    case ConfigurationError::missingOrigin:
        return QStringLiteral("Tavrix cannot start: the %1 mode needs %2 set to the service's https origin.").arg(lowered, key);
    case ConfigurationError::unsafeOrigin:
        return QStringLiteral("Tavrix cannot start: %1 must be a bare https origin (https://host or https://host:port, "
                              "without path, query, fragment or user) for the %2 mode.")
            .arg(key, lowered);
    case ConfigurationError::productionOriginInNonProduction:
        return QStringLiteral("Tavrix cannot start: %1 names the production service, which the %2 mode may not use.")
            .arg(key, lowered);
    }
    return {};
}

} // namespace tavrix
