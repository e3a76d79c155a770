#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

class QClipboard;

namespace tavrix::platform {

// The CLIPBOARD selection through Qt. The text selection (PRIMARY) and the find buffer are
// not watched. X11 keeps no change count, so one is kept here: Qt reports each change of
// owner (other clients through XFixes, our own writes and clears synchronously).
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
    QClipboard &m_clipboard;
    int m_changeCount = 0;
};

} // namespace tavrix::platform
