#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <cstdint>

class QClipboard;

namespace tavrix::platform {

// The CLIPBOARD selection through Qt. The text selection (PRIMARY) and the find buffer are
// not watched. X11 keeps no change count, so one is kept here: our own writes and clears
// count once, as they return, and Qt's later notices (XFixes) count only when another
// client owns the clipboard by the time they are read.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QObject *parent = nullptr);

    int changeCount() const override { return m_changeCount; }
    QStringList formats() const override;
    std::optional<QString> text() const override;
    std::optional<QByteArray> data(const QString &format) const override;
    std::optional<QImage> image() const override;

    void write(const Offer &offer) override;
    void clear() override;

private:
    // The X window owning CLIPBOARD now, asked of the server; nothing off X11.
    std::optional<std::uint32_t> currentOwner() const;
    void countChange();

    QClipboard &m_clipboard;
    int m_changeCount = 0;
    bool m_writing = false;
    std::uint32_t m_clipboardAtom = 0;
    // The window Qt offers our writes from, once one was made.
    std::uint32_t m_ownWindow = 0;
};

} // namespace tavrix::platform
