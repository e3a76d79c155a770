#include "Platform/Updates/FeedUpdater.h"

#include "Platform/Updates/VersionComparator.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavrix::platform {

FeedUpdater::FeedUpdater(HttpTransport &transport, QUrl feed, QString currentVersion, QString currentBuild,
                         UpdaterDelegate delegate, Presenter presenter)
    : m_transport(transport), m_feed(std::move(feed)), m_currentVersion(std::move(currentVersion)),
      m_currentBuild(std::move(currentBuild)), m_delegate(std::move(delegate)), m_presenter(std::move(presenter))
{
}

void FeedUpdater::checkForUpdateInformation()
{
    check(false);
}

void FeedUpdater::checkForUpdates()
{
    check(true);
}

std::variant<std::optional<UpdateInfo>, QString> FeedUpdater::evaluate(const QByteArray &feed, const QString &currentVersion,
                                                                       const QString &currentBuild)
{
    const QJsonObject object = QJsonDocument::fromJson(feed).object();
    const QString version = object.value(QStringLiteral("version")).toString();
    const QUrl page(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (version.isEmpty() || !page.isValid() || page.scheme() != QLatin1String("https"))
        return QStringLiteral("The update feed is not valid: it needs a version and an https download address.");
    const QString build = object.value(QStringLiteral("build")).toString();
    const int order = VersionComparator::compare(version, currentVersion);
    const bool newer = order > 0 || (order == 0 && !build.isEmpty() && VersionComparator::compare(build, currentBuild) > 0);
    if (!newer)
        return std::optional<UpdateInfo>();
    return std::optional<UpdateInfo>(UpdateInfo{version, build, page});
}

QCoro::Task<void> FeedUpdater::check(bool present)
{
    HttpRequest request;
    request.url = m_feed;
    request.timeoutSeconds = 30;
    const HttpResult result = co_await m_transport.send(request);
    if (const auto *error = std::get_if<HttpError>(&result)) {
        m_delegate.didAbortWithError(error->message);
        co_return;
    }
    const auto &response = std::get<HttpResponse>(result);
    if (response.status != 200) {
        m_delegate.didAbortWithError(QStringLiteral("The update server answered with status %1.").arg(response.status));
        co_return;
    }
    const auto outcome = evaluate(response.body, m_currentVersion, m_currentBuild);
    if (const auto *error = std::get_if<QString>(&outcome)) {
        m_delegate.didAbortWithError(*error);
        co_return;
    }
    const auto &found = std::get<std::optional<UpdateInfo>>(outcome);
    if (!found) {
        m_delegate.didNotFindUpdate();
        co_return;
    }
    m_delegate.didFindValidUpdate(*found);
    if (present)
        m_presenter(*found);
}

} // namespace tavrix::platform
