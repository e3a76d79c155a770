#pragma once

#include "Platform/Pasteboard/PasteboardContents.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tavrix::platform {

// The system clipboard, the only way a feature reads or writes it, and the text selection
// (PRIMARY), which a middle click pastes. A change count moves once for each new clipboard
// offer of another application and once for each write or clear of ours, by the time it
// returns; `changed` follows each move. Reads never wait on the owner: each answers later, on
// the main thread. Main thread only.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    static inline const QString plainText = PasteboardContents::plainText;
    static inline const QString png = QStringLiteral("image/png");
    // Asks for the first offered picture format that decodes, PNG first.
    static inline const QString anyImage = QStringLiteral("image/*");

    // Everything one write puts on the clipboard at once.
    struct Offer {
        std::optional<QString> text;
        // Further items by format, in the order given.
        QList<std::pair<QString, QByteArray>> items;
        std::optional<QByteArray> png;
    };

    enum class Selection { clipboard, primary };

    struct Request {
        Selection selection = Selection::clipboard;
        // The formats whose bytes to fetch when offered: `plainText` from any text target,
        // `anyImage`, or a format by name. The list of formats is always read.
        QStringList formats;
        // Asked once the list is read and after each format fetched, in the order asked: true
        // leaves the rest unfetched (an offer marked secret, say). Runs on any thread.
        std::function<bool(const PasteboardContents &)> fetchedEnough;
    };

    struct Reading {
        enum class Outcome {
            held,      // the owner answered; the contents say what its offer held
            nothing,   // no one owns the selection
            noAnswer,  // the owner did not answer in time; the contents are empty
        };
        Outcome outcome = Outcome::nothing;
        PasteboardContents contents;
        // The change count when the read was asked for.
        int changeCount = 0;
    };

    // How long a read waits on the owner, in all.
    static constexpr int answerBoundMs = 2000;

    using QObject::QObject;

    virtual int changeCount() const = 0;
    // Whether anyone offers the clipboard now; asks the display server, not the owner.
    virtual bool isOffered() const = 0;
    // Reads the selection without waiting; `done` runs on the main thread once the owner
    // answered or the bound passed, unless `context` is gone by then. Reads run side by side
    // and may answer in any order; each carries the change count it was asked at.
    virtual void read(const Request &request, const QObject *context, std::function<void(const Reading &)> done) = 0;

    // Replaces the whole offer.
    virtual void write(const Offer &offer) = 0;
    virtual void clear() = 0;

signals:
    void changed();
};

} // namespace tavrix::platform
