#include "DAVev/Net/CorvathV3Configuration.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;
using ConfigurationError = CorvathV3Configuration::ConfigurationError;

namespace {

QProcessEnvironment environmentWith(const std::optional<QString> &base)
{
    QProcessEnvironment environment;
    if (base)
        environment.insert("TAVRIX_API_BASE", *base);
    return environment;
}

CorvathV3Configuration::Result select(std::optional<QString> mode, std::optional<QString> configured,
                                      std::optional<QString> variable = std::nullopt)
{
    return CorvathV3Configuration::appEnvironment(mode, configured, environmentWith(variable));
}

std::optional<ConfigurationError> errorOf(const CorvathV3Configuration::Result &result)
{
    if (const auto *error = std::get_if<ConfigurationError>(&result))
        return *error;
    return std::nullopt;
}

} // namespace

TEST(CorvathV3Configuration, ProductionIgnoresBothOriginsEvenWhenInvalid)
{
    const auto result = select("PRODUCTION", "http://junk/path?x", "not a url");
    ASSERT_TRUE(std::holds_alternative<CorvathV3Environment>(result));
    EXPECT_EQ(std::get<CorvathV3Environment>(result), CorvathV3Configuration::production());
    EXPECT_EQ(CorvathV3Configuration::production().baseURL.toString(), "https://api.melnor.me");
    EXPECT_EQ(CorvathV3Configuration::production().storageNamespace, "production");
}

TEST(CorvathV3Configuration, EachModeReadsOnlyItsOwnOriginSource)
{
    struct Case {
        std::optional<QString> mode, configured, variable;
        std::optional<ConfigurationError> error;
        QString base;
    };
    const Case cases[] = {
        {" staging", "https://s.example.com", {}, ConfigurationError::invalidMode, {}},
        {"", {}, {}, ConfigurationError::invalidMode, {}},
        {std::nullopt, "https://s.example.com", "https://d.example.com", ConfigurationError::invalidMode, {}},
        {"Staging", {}, "https://d.example.com", ConfigurationError::missingOrigin, {}},
        {"staging", "", {}, ConfigurationError::missingOrigin, {}},
        {"development", "https://s.example.com", {}, ConfigurationError::missingOrigin, {}},
        {"staging", "   ", {}, ConfigurationError::unsafeOrigin, {}},
        {"staging", "https://s.example.com", "https://d.example.com", {}, "https://s.example.com"},
        {"DEVELOPMENT", "https://s.example.com", "https://127.0.0.1:8443", {}, "https://127.0.0.1:8443"},
        {"staging", "https://API.melnor.ME./", {}, ConfigurationError::productionOriginInNonProduction, {}},
        {"development", {}, "https://api.melnor.me:443", ConfigurationError::productionOriginInNonProduction, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.value_or("<absent>").toStdString() + " " + c.configured.value_or("-").toStdString());
        const auto result = select(c.mode, c.configured, c.variable);
        EXPECT_EQ(errorOf(result), c.error);
        if (!c.error) {
            const auto &environment = std::get<CorvathV3Environment>(result);
            EXPECT_EQ(environment.baseURL.toString(), c.base);
            EXPECT_EQ(environment.mode, c.mode->toLower());
        }
    }
}

TEST(CorvathV3Configuration, OriginsCanonicaliseToOneNamespace)
{
    const QString same[] = {"https://API.Example.COM.", "https://api.example.com/", "https://api.example.com:443",
                            "HTTPS://api.example.com..", "https://api.example.com"};
    for (const QString &origin : same) {
        SCOPED_TRACE(origin.toStdString());
        const auto url = CorvathV3Configuration::validatedBaseURL(origin);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toString(), "https://api.example.com");
        EXPECT_EQ(CorvathV3Configuration::storageNamespace(*url),
                  CorvathV3Configuration::storageNamespace(QUrl("https://api.example.com")));
    }
    const auto withPort = CorvathV3Configuration::validatedBaseURL("https://api.example.com:8443");
    ASSERT_TRUE(withPort);
    EXPECT_EQ(withPort->toString(), "https://api.example.com:8443");
    EXPECT_NE(CorvathV3Configuration::storageNamespace(*withPort),
              CorvathV3Configuration::storageNamespace(QUrl("https://api.example.com")));
}

TEST(CorvathV3Configuration, RefusesAnythingButABareHttpsOrigin)
{
    const QString refused[] = {"http://api.example.com", "https://api.example.com/v1", "https://api.example.com/?",
                               "https://api.example.com?x=1", "https://api.example.com#", "https://api.example.com#top",
                               "https://user@api.example.com", "https://user:pw@api.example.com", "https://@api.example.com",
                               "https://...", "https://", "api.example.com", "   ", "ftp://api.example.com"};
    for (const QString &origin : refused)
        EXPECT_FALSE(CorvathV3Configuration::validatedBaseURL(origin)) << origin.toStdString();
}

// Namespaces name keychain accounts and preference keys: a change loses every stored session.
TEST(CorvathV3Configuration, NamespacesArePinned)
{
    EXPECT_EQ(CorvathV3Configuration::storageNamespace(QUrl("https://staging.example.com")), "6f17ce23c63551905c93");
    EXPECT_EQ(CorvathV3Configuration::storageNamespace(QUrl("https://127.0.0.1:8443")), "f376fb01ea06514b3c51");
    EXPECT_EQ(CorvathV3Configuration::storageNamespace(QUrl("https://API.melnor.me:443/")), "production");
}

TEST(CorvathV3Configuration, TheStartFailureNamesTheKeyAndWhatItAccepts)
{
    EXPECT_TRUE(CorvathV3Configuration::explain(ConfigurationError::missingOrigin, "Staging").contains("TavrixAPIBaseURL"));
    EXPECT_TRUE(CorvathV3Configuration::explain(ConfigurationError::unsafeOrigin, "development").contains("TAVRIX_API_BASE"));
    EXPECT_TRUE(CorvathV3Configuration::explain(ConfigurationError::unsafeOrigin, "development").contains("https"));
    const QString mode = CorvathV3Configuration::explain(ConfigurationError::invalidMode, std::nullopt);
    EXPECT_TRUE(mode.contains("TavrixAPIEnvironment") && mode.contains("\"staging\"")) << mode.toStdString();
}
