#pragma once

#include "tests/Support/LoopbackHttpsServer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace tavrix::test {

// The web service's endpoints this client uses, served on a loopback HTTPS server: password
// sign-in with its browser-session cookies, native authorisation, tokens for a code and for a
// refresh, the identity, revoke, both logouts, the account document, the favourites and the
// vault sync (meta, vault read and write with revisions and idempotency keys, legacy vault). It
// issues 43-character tokens, answers failures with problem documents, refuses bodies that are
// not JSON, and lets a test put any answer in place of the next one of a path. The public
// members are switches for the rules the sign-in client checks.
class FakeCorvathService {
public:
    explicit FakeCorvathService(LoopbackHttpsServer &server);

    // A fresh token of the service's form.
    static QString newToken();
    static QByteArray problem(int status, const QByteArray &code, const QByteArray &detail);

    // The next answer of `path` is `answer` instead of the service's own.
    void injectFault(const QByteArray &path, LoopbackHttpsServer::Answer answer);
    // The current access token stops working; the refresh token still renews it.
    void expireAccessToken() { accessToken = newToken(); }

    // What the service keeps of one user's authenticator vault.
    struct StoredVault {
        qint64 revision = 0;
        // The body of the write that made the revision, as it came.
        QByteArray envelope;
        std::optional<QJsonObject> legacyVault;
        // Idempotency-Key → the body it came with and the answer it got.
        QMap<QByteArray, QPair<QByteArray, QByteArray>> answered;
    };
    // The next vault write is stored, then its answer is cut off half-way.
    void cutNextVaultWriteAfterStoring() { m_cutNextVaultWrite = true; }
    StoredVault &vaultOf(const QString &user) { return vaults[user]; }

    // The callback the service's sign-in page sends the browser to once the user signed in.
    QString authorizationCallback(const QString &codeChallenge, const QString &state);

    QString accessToken = newToken();
    QString refreshToken = newToken();
    QString userId = QStringLiteral("u-1");
    QString email = QStringLiteral("ann@example.com");
    QString displayName = QStringLiteral("Ann");
    // The display name of the account document, which may differ from the sign-in's.
    QString accountDisplayName;
    QString password = QStringLiteral("correct horse");
    QJsonArray favorites;
    QJsonArray groups;
    bool revoked = false;

    // The browser session a password sign-in opens: cookie values, and the attributes of the
    // two Set-Cookie lines, then any further lines.
    QString sessionCookie = newToken();
    QString csrfCookie = newToken();
    QByteArray sessionCookieAttributes = "Path=/; Secure; HttpOnly; SameSite=Lax";
    QByteArray csrfCookieAttributes = "Path=/; Secure; SameSite=Strict";
    QList<QByteArray> extraSetCookies;
    // The status the browser-session logout answers with (204 has no body, others "{}").
    int cleanupStatus = 204;
    int browserLogouts = 0;
    int nativeLogouts = 0;
    // The user a code exchange identifies, when not the one who signed in.
    std::optional<QString> exchangedUserId;
    // Members that replace those of the token answer and of the identity's token part.
    QJsonObject tokenOverrides;
    QJsonObject identityTokenOverrides;
    // The service's clock: identities are issued now and end an hour later.
    qint64 now = 1'700'000'000;
    QMap<QString, StoredVault> vaults;

private:
    struct PendingCode {
        QString codeChallenge;
        QString state;
    };

    LoopbackHttpsServer::Answer answer(const LoopbackHttpsServer::Request &request);
    LoopbackHttpsServer::Answer signInAnswer(const LoopbackHttpsServer::Request &request);
    LoopbackHttpsServer::Answer login(const QByteArray &body);
    LoopbackHttpsServer::Answer authorize(const LoopbackHttpsServer::Request &request);
    LoopbackHttpsServer::Answer closeBrowserSession(const LoopbackHttpsServer::Request &request);
    LoopbackHttpsServer::Answer token(const QByteArray &body);
    LoopbackHttpsServer::Answer issueTokens();
    LoopbackHttpsServer::Answer identity() const;
    bool inBrowserSession(const LoopbackHttpsServer::Request &request) const;
    LoopbackHttpsServer::Answer favoritesList() const;
    bool authorised(const LoopbackHttpsServer::Request &request) const;
    std::optional<LoopbackHttpsServer::Answer> vaultAnswer(const LoopbackHttpsServer::Request &request);
    QJsonObject vaultMeta(const StoredVault &vault) const;
    LoopbackHttpsServer::Answer putVault(const LoopbackHttpsServer::Request &request);

    LoopbackHttpsServer &m_server;
    QMap<QString, PendingCode> m_codes;
    bool m_cutNextVaultWrite = false;
};

} // namespace tavrix::test
