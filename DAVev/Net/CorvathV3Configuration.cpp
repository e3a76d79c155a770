#include "DAVev/Net/CorvathV3Configuration.h"

#include "Platform/Crypto/Crypto.h"
#include "Platform/Runtime/Bundle.h"

#include <QRegularExpression>

namespace tavrix {

namespace {

const QString originVariable = QStringLiteral("TAVRIX_API_BASE");
const QString modeKey = QStringLiteral("TavrixAPIEnvironment");
const QString originKey = QStringLiteral("TavrixAPIBaseURL");

// QUrl drops an empty user ("https://@host"), so the authority is checked as written.
bool authorityNamesAUser(const QString &origin)
{
    const qsizetype start = origin.indexOf(QLatin1String("://"));
    if (start < 0)
        return false;
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    const qsizetype end = origin.indexOf(authorityEnd, start + 3);
    return origin.mid(start + 3, end < 0 ? -1 : end - start - 3).contains(QLatin1Char('@'));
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
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || authorityNamesAUser(origin) || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return std::nullopt;
    static const QRegularExpression trailingDots(QStringLiteral("\\.+$"));
    const QString host = url.host().toLower().remove(trailingDots);
    if (host.isEmpty())
        return std::nullopt;
    QUrl canonical;
    canonical.setScheme(QStringLiteral("https"));
    canonical.setHost(host);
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
