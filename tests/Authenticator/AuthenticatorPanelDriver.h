#pragma once

#include "DAVev/Authenticator/AuthAccountList.h"
#include "DAVev/Authenticator/AuthenticatorPanelView.h"
#include "DAVev/Lifecycle/EscapeActionRouter.h"
#include "tests/Authenticator/PanelTestSupport.h"
#include "tests/Support/AuthenticatorAppFixture.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractScrollArea>
#include <QJsonArray>

#include <functional>

namespace tavrix::test {

// Without a compositing manager the window is the card alone, with no shadow margin.
inline const QSize panelWindow(384, 532);
inline const QString alphaSecret = QStringLiteral("JBSWY3DPEHPK3PXP");
inline const QString gammaSecret = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");

// The real application's authenticator panel as a user drives it: shown with Left Alt+Q, at
// rest, its header's buttons and the add sheet's paste found in the same view laid out here.
class AuthenticatorPanelDriver : public AuthenticatorAppFixture {
protected:
    // How many pixels of `image` have the warning's orange.
    static int warningPixelsIn(const QImage &image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel(image.pixel(x, y));
                count += pixel.red() > 180 && pixel.green() > 110 && pixel.green() < 200 && pixel.blue() < 120;
            }
        return count;
    }

    // TOTP SHA-1/6, TOTP SHA-256/8 every 60 s, HOTP at counter 5.
    static QJsonObject threeAccounts(bool lock)
    {
        return {{"user", QJsonObject{{"id", userId}, {"email", "seeded@example.com"}}},
                {"hasUnsynced", false},
                {"preferences", QJsonObject{{"tv.auth.lock", lock}}},
                {"accounts", QJsonArray{QJsonObject{{"issuer", "Alpha"}, {"name", "ann@example.com"}, {"secret", alphaSecret}},
                                        QJsonObject{{"issuer", "Beta"}, {"name", "bob"}, {"algorithm", "sha256"}, {"digits", 8}, {"period", 60}},
                                        QJsonObject{{"issuer", "Gamma"}, {"name", "carol"}, {"kind", "hotp"}, {"counter", 5}, {"secret", gammaSecret}}}}};
    }

    // Where a row's centre lies in the panel's card: the same view, laid out here with three
    // accounts of the same look, off screen.
    static QPoint rowCentre(int line)
    {
        return spot([line](AuthenticatorPanelView &view) {
            AuthAccountList &list = *view.list();
            return list.viewport()->mapTo(&view, list.rowRect(line).center());
        });
    }

    // The centre of the header's button of `name` ("add", "settings") in the card.
    static QPoint headerButton(const QString &name)
    {
        return spot([&name](AuthenticatorPanelView &view) {
            for (const QWidget *button : view.findChildren<QWidget *>(name))
                if (button->isVisible())
                    return button->mapTo(&view, button->rect().center());
            return QPoint();
        });
    }

    // A place in the card, found in the same view laid out here, signed in with three
    // accounts of the same look, off screen.
    static QPoint spot(const std::function<QPoint(AuthenticatorPanelView &)> &where)
    {
        test::AuthPanelFixture probe;
        probe.add({test::panelOtp("a", "Alpha"), test::panelOtp("b", "Beta"), test::panelOtp("c", "Gamma", OTPType::hotp)});
        EscapeActionRouter router;
        AuthenticatorPanelView view(*probe.store, router, {probe.scheduler, {}}, {});
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QCoreApplication::processEvents();
        return where(view);
    }

    // Left Alt+Q, again until the front window no longer receives it (the engine grabs its
    // chords a moment after it starts).
    bool pressAltQ(FocusedTestWindow &front)
    {
        const QString q = QStringLiteral("#%1").arg(m_display.keycodeAt("AD01"));
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!XDisplay::postKeys({"down:Alt_L", "down:" + q, "up:" + q, "up:Alt_L"}))
                return false;
            if (front.waitForKeyPresses(2, 2000).size() < 2)
                return true;
        }
        return false;
    }

    // The panel's window once its header has come to rest (the codes and rings below keep moving).
    std::optional<unsigned long> restingPanel(QSize size = panelWindow)
    {
        if (!QTest::qWaitFor([&] { return shownWindow(size).has_value(); }, patienceMs)) {
            for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
                std::fprintf(stderr, "window %lu viewable %d size %dx%d\n", window, m_display.isViewable(window),
                             m_display.size(window).width(), m_display.size(window).height());
            return std::nullopt;
        }
        const unsigned long window = *shownWindow(size);
        const int inset = (size.width() - panelWindow.width()) / 2;
        QImage previous;
        const bool rested = QTest::qWaitFor(
            [&] {
                QTest::qWait(250);
                const QImage current = m_display.image(window).copy(inset, inset, 384, 60);
                const bool same = !current.isNull() && current == previous && current.pixel(150, 30) != current.pixel(0, 0);
                previous = current;
                return same;
            },
            patienceMs);
        if (!rested)
            Snapshot::keep(previous, "auth-panel-restless");
        return rested ? std::optional(window) : std::nullopt;
    }

    // Once the seeded three accounts are loaded, Left Alt+Q with the pointer at `pointer`
    // shows the panel, at rest, in `window`.
    void showThreeAccounts(FocusedTestWindow &front, QPoint pointer, std::optional<unsigned long> &window)
    {
        ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
        ASSERT_TRUE(AppProcess::waitForLogLine("vault load ok: 3 live / 3 total accounts"));
        m_display.movePointer(pointer);
        ASSERT_TRUE(pressAltQ(front)) << "the application never took Alt+Q";
        window = restingPanel();
        ASSERT_TRUE(window) << "Alt+Q showed no panel";
    }

    static QString clipboardText() { return QString::fromUtf8(ClipboardOwner::read().value_or(QByteArray())); }

    // The header's title part: the gear's dot comes and goes with unsynced changes.
    static QRect titleArea() { return {0, 0, 250, 60}; }

    // The plus button's sheet, given the account of Web (eve@example.com) through the clipboard,
    // adds it. `header` is the title part of the header before.
    void addPastedAccount(unsigned long window, const QImage &header)
    {
        const QPoint card = m_display.geometry(window).topLeft();
        const QString link = QStringLiteral("otpauth://totp/Web:eve@example.com?secret=GEZDGNBVGY3TQOJQ&issuer=Web");
        ClipboardOwner clipboard({"UTF8_STRING=" + link, "TEXT=" + link});
        ASSERT_TRUE(clipboard.owns());
        m_display.clickAt(card + headerButton("add"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.image(window).copy(titleArea()) != header; }, patienceMs)) << "no add sheet";
        const auto inAddSheet = [](const char *name) {
            return spot([name](AuthenticatorPanelView &view) {
                view.setAdding(true);
                QCoreApplication::processEvents();
                const QWidget *widget = view.currentPage()->findChild<QWidget *>(name);
                return widget ? widget->mapTo(&view, widget->rect().center()) : QPoint();
            });
        };
        const QPoint pasteField = inAddSheet("paste");
        m_display.clickAt(card + pasteField);
        const QRect fieldArea(0, pasteField.y() - 12, 384, 24);
        const QImage emptyField = m_display.image(window).copy(fieldArea);
        ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:v", "up:v", "up:Control_L"}));
        ASSERT_TRUE(clipboard.waitUntilServed("UTF8_STRING")) << "the paste field never asked for the clipboard";
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.image(window).copy(fieldArea) != emptyField; }, patienceMs)) << "nothing pasted";
        Snapshot::keep(m_display.image(window), "auth-add-sheet-x11");
        m_display.clickAt(card + inAddSheet("addPasted"));
    }

    QStringList issuers() const
    {
        QStringList names;
        for (const QJsonValue account : dump().value("accounts").toArray())
            names << account.toObject().value("issuer").toString();
        return names;
    }

    static QJsonObject accountOf(const QJsonObject &vault, const QString &issuer)
    {
        for (const QJsonValue account : vault.value("accounts").toArray())
            if (account.toObject().value("issuer").toString() == issuer)
                return account.toObject();
        return {};
    }
};

} // namespace tavrix::test
