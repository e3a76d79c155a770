#include "DAVev/DevTools/AESSection.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/DevTools/IconButton.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/ToolField.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrix {


namespace {

const MenuButton::Look enumLook{11.5, QFont::Medium, 8, 4, 9, 6, 7, false};

template <typename Enum>
QStringList labels(const std::vector<Enum> &cases)
{
    QStringList out;
    for (const Enum value : cases)
        out << rawValue(value);
    return out;
}

template <typename Enum>
std::vector<Enum> every()
{
    const auto all = allCases<Enum>();
    return {all.begin(), all.end()};
}

// The cipher text is never offered as UTF-8.
const std::vector<DevCrypto::DataFormat> cipherFormats{DevCrypto::DataFormat::base64, DevCrypto::DataFormat::hex};

template <typename Enum>
MenuButton *enumMenu(const std::vector<Enum> &cases, Enum current, std::function<void(Enum)> choose, QWidget *parent)
{
    const int index = int(std::find(cases.begin(), cases.end(), current) - cases.begin());
    return new MenuButton(labels(cases), index, [cases, choose](int i) { choose(cases.at(std::size_t(i))); }, enumLook, parent);
}

template <typename Enum>
int indexOf(const std::vector<Enum> &cases, Enum value)
{
    return int(std::find(cases.begin(), cases.end(), value) - cases.begin());
}

QHBoxLayout *row(QWidget *owner)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

} // namespace

AESSection::AESSection(bool decrypting, std::function<void(bool)> onDirection, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_direction = new SegmentedBar({L("devtools.crypto.encrypt"), L("devtools.crypto.decrypt")},
                                             [onDirection](int index) { onDirection(index == 1); }, this);
    m_direction->setSelected(decrypting ? 1 : 0);
    column->addWidget(m_direction);

    auto *modeRow = new QWidget(this);
    QHBoxLayout *mode = row(modeRow);
    m_modeMenu = enumMenu<DevCrypto::AESMode>(every<DevCrypto::AESMode>(), m_mode, [this](auto value) { chooseMode(value); }, modeRow);
    m_paddingMenu = enumMenu<DevCrypto::Padding>(every<DevCrypto::Padding>(), m_padding, [this](auto value) { choosePadding(value); }, modeRow);
    mode->addWidget(m_modeMenu);
    mode->addWidget(m_paddingMenu);
    mode->addStretch(1);
    mode->addSpacing(6);
    mode->addWidget(new PanelLabel(L("devtools.crypto.aes.cipher"), PanelText::font(11, QFont::Normal), PanelInk::tertiary(), modeRow));
    m_cipherMenu = enumMenu<DevCrypto::DataFormat>(cipherFormats, m_cipherFormat, [this](auto value) { chooseCipherFormat(value); }, modeRow);
    mode->addWidget(m_cipherMenu);
    column->addWidget(modeRow);

    column->addWidget(fieldRow(
        m_key, m_keyDice, m_keyMenu, L("devtools.crypto.aes.key"), [this] { m_key->setText(DevCrypto::randomKey(m_keyFormat)); },
        [this](DevCrypto::DataFormat format) { chooseKeyFormat(format); }, scheduler));
    m_ivRow = fieldRow(
        m_iv, m_ivDice, m_ivMenu, QStringLiteral("IV"), [this] { m_iv->setText(DevCrypto::randomIV(m_mode, m_ivFormat)); },
        [this](DevCrypto::DataFormat format) { chooseIVFormat(format); }, scheduler);
    column->addWidget(m_ivRow);
    showModeControls();
}

QWidget *AESSection::fieldRow(ToolField *&field, devtools::IconButton *&dice, MenuButton *&menu, const QString &placeholder,
                              std::function<void()> random, std::function<void(DevCrypto::DataFormat)> choose,
                              platform::Scheduler &scheduler)
{
    auto *owner = new QWidget(this);
    QHBoxLayout *layout = row(owner);
    field = new ToolField(placeholder, {PanelText::monospace(12), 11, 8, 8}, owner);
    layout->addWidget(field, 1);
    dice = new devtools::IconButton(QStringLiteral("die.face.5"), L("devtools.crypto.random"),
                                    [this, random = std::move(random)] {
                                        random();
                                        emit changed();
                                    },
                                    scheduler, owner);
    layout->addWidget(dice);
    menu = enumMenu<DevCrypto::DataFormat>(every<DevCrypto::DataFormat>(), DevCrypto::DataFormat::utf8, std::move(choose), owner);
    layout->addWidget(menu);
    connect(field, &QLineEdit::textChanged, this, &AESSection::changed);
    return owner;
}

DevCrypto::AESParams AESSection::params() const
{
    return {m_mode, m_key->text(), m_keyFormat, m_iv->text(), m_ivFormat, m_padding, m_cipherFormat};
}

void AESSection::setDecrypting(bool decrypting)
{
    m_direction->setSelected(decrypting ? 1 : 0);
}

void AESSection::chooseMode(DevCrypto::AESMode mode)
{
    m_mode = mode;
    m_modeMenu->setCurrent(indexOf(every<DevCrypto::AESMode>(), mode));
    showModeControls();
    emit changed();
}

void AESSection::choosePadding(DevCrypto::Padding padding)
{
    m_padding = padding;
    m_paddingMenu->setCurrent(indexOf(every<DevCrypto::Padding>(), padding));
    emit changed();
}

void AESSection::chooseCipherFormat(DevCrypto::DataFormat format)
{
    m_cipherFormat = format;
    m_cipherMenu->setCurrent(indexOf(cipherFormats, format));
    emit changed();
}

// The field's text stays as it is and is read in the new format.
void AESSection::chooseKeyFormat(DevCrypto::DataFormat format)
{
    m_keyFormat = format;
    m_keyMenu->setCurrent(indexOf(every<DevCrypto::DataFormat>(), format));
    emit changed();
}

void AESSection::chooseIVFormat(DevCrypto::DataFormat format)
{
    m_ivFormat = format;
    m_ivMenu->setCurrent(indexOf(every<DevCrypto::DataFormat>(), format));
    emit changed();
}

void AESSection::showModeControls()
{
    m_paddingMenu->setVisible(m_mode != DevCrypto::AESMode::gcm);
    m_ivRow->setVisible(m_mode != DevCrypto::AESMode::ecb);
}

} // namespace tavrix
