#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class QClipboard;
class QMimeData;

namespace tavrix::platform {

class SelectionReader;

// The CLIPBOARD selection through Qt; reads, of PRIMARY too, through a `SelectionReader` on X11,
// and through Qt's own clipboard elsewhere and for the offers Qt holds for us. The text selection
// (PRIMARY) and the find buffer are not watched. X11 keeps no change count, so one is kept here:
// our own writes and clears count once, as they return, and Qt's later notices (XFixes) count
// only when another client owns the clipboard by the time they are read.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QObject *parent = nullptr);
    ~QtPasteboard() override;

    int changeCount() const override { return m_changeCount; }
    bool isOffered() const override;
    void read(const Request &request, const QObject *context, std::function<void(const Reading &)> done) override;

    void write(const Offer &offer) override;
    void clear() override;

private:
    // The X window owning CLIPBOARD now, asked of the server; nothing off X11.
    std::optional<std::uint32_t> currentOwner() const;
    void countChange();
    // Off X11, and for our own offer, the clipboard lives in this process and answers at once.
    Reading readInProcess(const Request &request) const;

    QClipboard &m_clipboard;
    int m_changeCount = 0;
    bool m_writing = false;
    std::uint32_t m_clipboardAtom = 0;
    // The window Qt offers our writes from, once one was made.
    std::uint32_t m_ownWindow = 0;
    // Our window's offer the count last moved for.
    QPointer<const QMimeData> m_counted;
    std::unique_ptr<SelectionReader> m_reader;
};

} // namespace tavrix::platform
