#pragma once

#include "DAVev/Authenticator/AuthenticatorPanelController.h"
#include "DAVev/Authenticator/AuthenticatorPanelView.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Authenticator/VaultTestSupport.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/FakeOwnerAuthentication.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/WaitForTask.h"

#include <QCoreApplication>

#include <optional>

namespace tavrix::test {

// An OTP account of the panel's tests, by kind and look.
inline OTPAccount panelOtp(const QString &name, std::optional<QString> issuer, OTPType type = OTPType::totp, qint64 period = 30,
                           quint64 counter = 0, OTPDigits digits = OTPDigits::six())
{
    OTPAccount otp = vaultOtp(name, std::move(issuer));
    otp.type = type;
    otp.period = period;
    otp.counter = counter;
    otp.digits = digits;
    return otp;
}

// The authenticator panel over a store without an engine, on fakes, signed in, no lock.
struct AuthPanelFixture {
    explicit AuthPanelFixture(double start = 1'700'000'010)
        : scheduler(start)
    {
        preferences.set(AuthenticatorStore::lockPreference, false);
        store.emplace(AuthenticatorStore::Services{QStringLiteral("production"), keychain, preferences, scheduler, owner});
        store->setIsLoggedInProvider([this] { return user.has_value(); });
        store->setUserIdProvider([this] { return user; });
    }

    void add(QList<OTPAccount> accounts) { tavrix::test::waitFor(store->add(std::move(accounts))); }

    AuthenticatorPanelController &controller()
    {
        if (!panel)
            panel.emplace(*store, themeStore,
                          AuthenticatorPanelController::Services{
                              .scheduler = scheduler,
                              .screens = screens,
                              .rememberFocus = [this] { return std::function<void()>([this] { ++focusReturns; }); },
                              .copy = [this](const QString &text) { copies << text; },
                              .reduceMotion = [this] { return reduceMotion; },
                              .screenGrabber = grabber,
                              .copySensitive = [this](const QString &text, double lifetime) { sensitiveCopies.append({text, lifetime}); },
                              .applicationActive = [this] { return applicationActive; },
                              .detectorMode = platform::SerialQueue::Mode::synchronous,
                          });
        return *panel;
    }
    // Shown, popped in and painted.
    AuthenticatorPanelView &show()
    {
        controller().show();
        scheduler.advance(0.5);
        QCoreApplication::processEvents();
        return *panel->view();
    }

    ManualScheduler scheduler;
    FakeKeychain keychain;
    platform::Preferences preferences{TestHome::path() + "/preferences.json"};
    FakeOwnerAuthentication owner;
    std::optional<QString> user = QStringLiteral("u-1");
    std::optional<AuthenticatorStore> store;
    ThemeStore themeStore{preferences};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    FakeScreenGrabber grabber{scheduler};
    QStringList copies;
    QList<std::pair<QString, double>> sensitiveCopies;
    int focusReturns = 0;
    bool reduceMotion = false;
    bool applicationActive = true;
    std::optional<AuthenticatorPanelController> panel;
};

} // namespace tavrix::test
