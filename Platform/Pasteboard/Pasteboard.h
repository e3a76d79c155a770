#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tavrix::platform {

// The system clipboard, the only way a feature reads or writes it. A change count moves once
// for each new offer of another application and once for each write or clear of ours, by the
// time it returns; `changed` follows each move. Main thread only.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    static inline const QString plainText = QStringLiteral("text/plain");
    static inline const QString png = QStringLiteral("image/png");

    // Everything one write puts on the clipboard at once.
    struct Offer {
        std::optional<QString> text;
        // Further items by format, in the order given.
        QList<std::pair<QString, QByteArray>> items;
        std::optional<QByteArray> png;
    };

    using QObject::QObject;

    virtual int changeCount() const = 0;
    // The formats the current owner offers (MIME types or its own type names).
    virtual QStringList formats() const = 0;
    // The plain text, when one is offered.
    virtual std::optional<QString> text() const = 0;
    // The bytes of one offered format.
    virtual std::optional<QByteArray> data(const QString &format) const = 0;
    // A picture, when an offered format decodes as one.
    virtual std::optional<QImage> image() const = 0;

    // Replaces the whole offer.
    virtual void write(const Offer &offer) = 0;
    virtual void clear() = 0;

signals:
    void changed();
};

} // namespace tavrix::platform
