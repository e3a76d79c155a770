#pragma once

#include "DAVev/DevTools/Engine/DevCrypto.h"

#include <QWidget>

#include <functional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class MenuButton;
class SegmentedBar;
class ToolField;

namespace devtools {
class IconButton;
} // namespace devtools

// The crypto tab's AES controls: direction, mode, padding, cipher-text format, and the key and
// IV with their formats and dice. Every change is reported; the tab reads `params()`.
class AESSection : public QWidget {
    Q_OBJECT
public:
    AESSection(bool decrypting, std::function<void(bool)> onDirection, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    DevCrypto::AESParams params() const;
    void setDecrypting(bool decrypting);

    void chooseMode(DevCrypto::AESMode mode);
    void choosePadding(DevCrypto::Padding padding);
    void chooseCipherFormat(DevCrypto::DataFormat format);
    void chooseKeyFormat(DevCrypto::DataFormat format);
    void chooseIVFormat(DevCrypto::DataFormat format);

    SegmentedBar &directionBar() const { return *m_direction; }
    MenuButton &modeMenu() const { return *m_modeMenu; }
    MenuButton &paddingMenu() const { return *m_paddingMenu; }
    MenuButton &cipherMenu() const { return *m_cipherMenu; }
    ToolField &keyField() const { return *m_key; }
    ToolField &ivField() const { return *m_iv; }
    devtools::IconButton &keyDice() const { return *m_keyDice; }
    devtools::IconButton &ivDice() const { return *m_ivDice; }
    QWidget &ivRow() const { return *m_ivRow; }

signals:
    void changed();

private:
    QWidget *fieldRow(ToolField *&field, devtools::IconButton *&dice, MenuButton *&menu, const QString &placeholder,
                      std::function<void()> random, std::function<void(DevCrypto::DataFormat)> choose, platform::Scheduler &scheduler);
    void showModeControls();

    DevCrypto::AESMode m_mode = DevCrypto::AESMode::cbc;
    DevCrypto::Padding m_padding = DevCrypto::Padding::pkcs7;
    DevCrypto::DataFormat m_cipherFormat = DevCrypto::DataFormat::base64;
    DevCrypto::DataFormat m_keyFormat = DevCrypto::DataFormat::utf8;
    DevCrypto::DataFormat m_ivFormat = DevCrypto::DataFormat::utf8;
    SegmentedBar *m_direction;
    MenuButton *m_modeMenu;
    MenuButton *m_paddingMenu;
    MenuButton *m_cipherMenu;
    ToolField *m_key = nullptr;
    devtools::IconButton *m_keyDice = nullptr;
    MenuButton *m_keyMenu = nullptr;
    QWidget *m_ivRow;
    ToolField *m_iv = nullptr;
    devtools::IconButton *m_ivDice = nullptr;
    MenuButton *m_ivMenu = nullptr;
};

} // namespace tavrix
