#pragma once

#include "DAVev/DevTools/ToolServices.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;
class QMimeData;
class QStackedLayout;

namespace tavrix {

class ToolField;
class SegmentedBar;

namespace devtools {
class CopyFlash;
class Pill;
class WarningRow;
} // namespace devtools

// The QR tab: a code made from typed text, saved as a PNG or copied as an image; and a code
// read from a dropped or chosen image. Nothing is fetched: only image data and local files.
class QRToolView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *proposedName = "qrcode.png";

    explicit QRToolView(DevToolsServices services, QWidget *parent = nullptr);

    void setDecodeMode(bool decode);
    bool isDecodeMode() const { return m_decodeMode; }
    // Decodes what a drop carries; false for a drop this tool refuses.
    bool drop(const QMimeData &data);
    static bool accepts(const QMimeData &data);

    SegmentedBar &modeBar() const { return *m_modes; }
    ToolField &textField() const { return *m_text; }
    std::optional<QImage> code() const { return m_code; }
    QWidget &preview() const { return *m_preview; }
    QWidget &generateButtons() const { return *m_buttons; }
    devtools::Pill &savePill() const { return *m_save; }
    devtools::Pill &copyImagePill() const { return *m_copyImage; }
    devtools::Pill &choosePill() const { return *m_choose; }
    devtools::Pill &copyTextPill() const { return *m_copyText; }
    QWidget &dropZone() const { return *m_dropZone; }
    std::optional<QString> decoded() const { return m_decoded; }
    std::optional<QString> decodeFailure() const;
    std::optional<QString> saveFailure() const;

private:
    QWidget *generateBody();
    QWidget *decodeBody();
    void generate();
    std::optional<QByteArray> pngData() const;
    void save();
    void write(const QString &path, const QByteArray &png);
    void copyImage();
    void copyText();
    void choose();
    void decodeFile(const QString &path);
    void decodeImage(const QImage &image);
    void showDecoded();

    DevToolsServices m_services;
    bool m_decodeMode = false;
    std::optional<QImage> m_code;
    std::optional<QString> m_decoded;
    SegmentedBar *m_modes;
    QStackedLayout *m_bodies;
    ToolField *m_text;
    QWidget *m_preview;
    QWidget *m_buttons;
    devtools::Pill *m_save;
    devtools::Pill *m_copyImage;
    devtools::WarningRow *m_saveFailed;
    QWidget *m_dropZone;
    devtools::Pill *m_choose;
    QWidget *m_result;
    QLabel *m_resultText;
    devtools::Pill *m_copyText;
    devtools::WarningRow *m_decodeFailed;
    devtools::CopyFlash *m_copied;
};

} // namespace tavrix
