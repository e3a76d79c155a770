#pragma once

#include "DAVev/Core/TextBound.h"
#include "DAVev/DevTools/Engine/DevCrypto.h"
#include "DAVev/DevTools/ToolServices.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace tavrix {

class AESSection;
class MenuButton;
class SegmentedBar;

namespace devtools {
class CopyFlash;
class Pill;
class ToolEditor;
class WarningRow;
} // namespace devtools

// The crypto tab: hashes and checksums, text encodings both ways and AES, each recomputed from
// the input exactly as typed whenever anything changes.
class CryptoToolView : public QWidget {
    Q_OBJECT
public:
    struct Result {
        QString out;
        std::optional<QString> err;
    };

    // The output field lays out this much in well under the 100 ms a step may take on the main
    // thread; the input takes no paste that could make more. A character makes at most nine of
    // output, a three-byte one URL-encoded ("%E4%B8%AD"); other encodings, AES and decoding fewer.
    static constexpr qsizetype outputLimit = 90'000;
    static constexpr qsizetype widestExpansion = 9;
    static constexpr TextBound inputBound{outputLimit / widestExpansion, outputLimit / widestExpansion};

    explicit CryptoToolView(DevToolsServices services, QWidget *parent = nullptr);

    void chooseCategory(DevCrypto::Category category);
    void chooseHash(DevCrypto::Hash hash);
    void chooseEncoding(DevCrypto::Encoding encoding);
    void setDecoding(bool decoding);

    const Result &result() const { return m_result; }
    devtools::ToolEditor &input() const { return *m_input; }
    SegmentedBar &categoryBar() const { return *m_category; }
    MenuButton &algorithmMenu() const { return *m_algorithm; }
    QAbstractButton &toggleChip() const { return *m_toggle; }
    bool isToggleOn() const;
    SegmentedBar &directionBar() const { return *m_direction; }
    QWidget &oneWayNote() const { return *m_oneWay; }
    AESSection &aes() const { return *m_aes; }
    devtools::Pill &copyPill() const { return *m_copy; }
    QPlainTextEdit &output() const { return *m_output; }
    // What the output box shows: the error row, the text, or the empty placeholder.
    std::optional<QString> shownError() const;
    bool showsEmpty() const;

private:
    QWidget *controlsRow();
    QWidget *outputBlock();
    void toggle();
    void refresh();
    Result compute() const;
    void showResult();
    void refuse(const DevMessage &why);

    DevToolsServices m_services;
    DevCrypto::Category m_categoryValue = DevCrypto::Category::hash;
    DevCrypto::Hash m_hash = DevCrypto::Hash::md5;
    DevCrypto::Encoding m_encoding = DevCrypto::Encoding::base64;
    bool m_decoding = false;
    bool m_uppercase = false;
    bool m_urlSafe = false;
    Result m_result;
    SegmentedBar *m_category;
    QWidget *m_controls;
    MenuButton *m_algorithm;
    QAbstractButton *m_toggle;
    QWidget *m_secondary;
    QWidget *m_oneWay;
    SegmentedBar *m_direction;
    AESSection *m_aes;
    devtools::ToolEditor *m_input;
    devtools::Pill *m_copy;
    devtools::CopyFlash *m_copied;
    QStackedLayout *m_outputStack;
    devtools::WarningRow *m_error;
    QPlainTextEdit *m_output;
    QLabel *m_empty;
};

} // namespace tavrix
