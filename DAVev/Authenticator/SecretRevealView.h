#pragma once

#include "DAVev/Authenticator/VaultAccount.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The sheet that shows one account's secret: its link as a QR code and the secret as Base32,
// both behind one switch that starts hidden. It changes nothing and copies only through the
// panel's concealed copy.
class SecretRevealView : public QWidget {
    Q_OBJECT
public:
    static inline const QString mask = QStringLiteral("•••• •••• •••• ••••");
    static constexpr int qrModule = 10;
    static constexpr double qrSide = 176;

    SecretRevealView(VaultAccount account, platform::Scheduler &scheduler, std::function<void()> onClose,
                     std::function<void(const QString &)> onCopySecret, QWidget *parent = nullptr);

    // Cut into groups of four, joined with single spaces.
    static QString grouped(const QString &text);
    // The account's secret as unpadded Base32.
    static QString secretText(const OTPAccount &account);
    // The QR code of `text` at level M, each module 10 × 10 pixels; nothing when none can be made.
    static std::optional<QImage> qrImage(const QString &text);

    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    QLineEdit *secretLine() const { return m_secret; }
    QAbstractButton *revealButton() const { return m_reveal; }
    QAbstractButton *copyButton() const { return m_copy; }
    QWidget *qrBlock() const { return m_qr; }
    // The picture drawn in the QR block, null while hidden.
    QImage qrPicture() const;

private:
    void refresh();

    VaultAccount m_account;
    std::function<void(const QString &)> m_onCopySecret;
    bool m_revealed = false;
    QWidget *m_qr = nullptr;
    QLineEdit *m_secret = nullptr;
    QAbstractButton *m_reveal = nullptr;
    QAbstractButton *m_copy = nullptr;
};

} // namespace tavrix
