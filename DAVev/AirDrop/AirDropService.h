#pragma once

#include <QImage>
#include <QList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavrix::platform {
struct PasteboardContents;
} // namespace tavrix::platform

namespace tavrix {

class NearbyDevicePicker;

// A text item whose owner marked it concealed: sent like any text, never shown.
struct ConcealedText {
    QString text;
};

// The one way to send items (file URLs, images, texts) to a nearby device, and the one place
// that decides what of the clipboard is to be sent: file URLs first, else one image, else a
// text that is not blank. Sending opens the device picker; the user's choice hands off.
// Main thread only.
class AirDropService {
public:
    // Whether the items were handed off (false: cancelled, replaced or not sent); runs once.
    using Done = std::function<void(bool handedOff)>;
    // The picker, made when first needed.
    using PickerSource = std::function<NearbyDevicePicker &()>;

    // What the clipboard would send.
    struct ClipboardPreview {
        enum class Kind { files, image, text, empty };
        Kind kind = Kind::empty;
        QList<QUrl> files;
        QImage image;
        // As the clipboard holds it, untrimmed.
        QString text;
        // The owner marked the text concealed (a password, a one-time code).
        bool concealed = false;
    };

    // Why `send` answers false.
    enum class Refusal { none, empty, folder, notAFile };

    // Without a picker nothing can be sent.
    AirDropService() = default;
    explicit AirDropService(PickerSource picker);
    virtual ~AirDropService() = default;

    // False for an empty list or one holding a folder, a URL that is not a file of this machine
    // or anything but a readable regular file; nothing is opened. Otherwise the picker opens for
    // the list and the answer is true. A second send while the picker is open replaces the first,
    // which ends as not handed off.
    virtual bool send(const QVariantList &items, Done done = {});

    static Refusal check(const QVariantList &items);
    // The text of a text item, concealed or not.
    static std::optional<QString> textOf(const QVariant &item);

    // What a read of the clipboard fetches for the three below.
    static QStringList clipboardFormats();
    // From a read of the clipboard: the file URLs, or one image, or nothing.
    static QVariantList smartCurrentItems(const platform::PasteboardContents &contents);
    static ClipboardPreview clipboardPreview(const platform::PasteboardContents &contents);
    // The file URLs, or one image, or one text (a `ConcealedText` when so marked), or nothing.
    static QVariantList clipboardItems(const platform::PasteboardContents &contents);

private:
    PickerSource m_picker;
};

} // namespace tavrix

Q_DECLARE_METATYPE(tavrix::ConcealedText)
