#pragma once

#include "Platform/Net/HttpTransport.h"
#include "Platform/Updates/Updater.h"

#include <optional>

namespace tavrix::platform {

// Reads a small JSON feed over HTTPS — {"version": "1.2.0", "build": "42", "url": "https://…"} —
// and compares it with the running version. A found update is presented by opening the
// presenter (a window that leads to the download page).
class FeedUpdater final : public Updater {
public:
    using Presenter = std::function<void(const UpdateInfo &)>;

    FeedUpdater(HttpTransport &transport, QUrl feed, QString currentVersion, QString currentBuild,
                UpdaterDelegate delegate, Presenter presenter);

    void checkForUpdateInformation() override;
    void checkForUpdates() override;

    // The update the feed describes, when it is newer than the running version; an error
    // text when the feed is not a valid document.
    static std::variant<std::optional<UpdateInfo>, QString> evaluate(const QByteArray &feed, const QString &currentVersion,
                                                                     const QString &currentBuild);

private:
    QCoro::Task<void> check(bool present);

    HttpTransport &m_transport;
    QUrl m_feed;
    QString m_currentVersion;
    QString m_currentBuild;
    UpdaterDelegate m_delegate;
    Presenter m_presenter;
};

} // namespace tavrix::platform
