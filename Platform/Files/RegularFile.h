#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace tavrix::platform {

// Reads a stored document without ever waiting and without following a link: a FIFO or a
// device at the path would block the reader or act on being opened, and a link leads outside
// the folder the document belongs to. Only a regular file up to a size limit is read whole.
class RegularFile {
public:
    struct Refusal {
        enum class Kind {
            missing,
            folder,     // a folder of that name
            notRegular, // a link, FIFO, socket or device: never opened for reading
            tooLarge,
            unreadable, // opening or reading failed
        };
        Kind kind;
        // "a FIFO", "a link", "209715200 bytes", or the system's reason.
        QString detail;
    };

    static std::variant<QByteArray, Refusal> read(const QString &path, qint64 maxBytes);
};

} // namespace tavrix::platform
