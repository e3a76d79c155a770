#pragma once

#include "DAVev/Net/CorvathNativeAuthV3Client.h"
#include "DAVev/Net/CorvathNativeSessionV3.h"
#include "DAVev/Net/CorvathOAuthProviderV3.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>

namespace tavrix {

// How a browser sign-in failed: a text for the account page, or cancelled (nothing to show).
class CorvathNativeLoginFailure : public std::exception {
public:
    static CorvathNativeLoginFailure message(QString text) { return CorvathNativeLoginFailure(std::move(text), false); }
    static CorvathNativeLoginFailure cancelled() { return CorvathNativeLoginFailure({}, true); }

    bool isCancelled() const { return m_cancelled; }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_cancelled ? "web sign-in cancelled" : "web sign-in failed"; }

private:
    CorvathNativeLoginFailure(QString text, bool cancelled) : m_text(std::move(text)), m_cancelled(cancelled) {}

    QString m_text;
    bool m_cancelled;
};

// One sign-in in the user's default browser: opens the service's authorisation page, waits
// for the callback the browser hands to a second start of the program, and trades its code
// for a session. The first callback or cancel ends the wait; later ones are ignored.
class CorvathNativeLogin : public QObject {
    Q_OBJECT
public:
    // Opens the address in the default browser; the reason when it could not.
    using OpenBrowser = std::function<std::optional<QString>(const QUrl &url)>;

    CorvathNativeLogin(const CorvathNativeAuthV3Client &client, OpenBrowser openBrowser, QObject *parent = nullptr);

    // Throws CorvathNativeLoginFailure, or what the exchange throws that is no sign-in error.
    QCoro::Task<CorvathNativeSessionV3> run(std::optional<CorvathOAuthProviderV3> provider);
    // Hands a callback address to the waiting attempt; false when none waits for one.
    bool deliver(const QString &callbackURL);
    void cancel();

signals:
    void settled();

private:
    bool claim();
    QCoro::Task<CorvathNativeSessionV3> exchange(CorvathNativeAuthorizationFlowV3 flow, QString callbackURL);

    const CorvathNativeAuthV3Client &m_client;
    OpenBrowser m_openBrowser;
    bool m_waiting = false;
    bool m_claimed = false;
    std::optional<QString> m_callback;
    std::optional<CorvathNativeLoginFailure> m_failure;
};

} // namespace tavrix
