#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QMap>

namespace tavrix::test {

// A clipboard held in memory. `copy` is another application taking the clipboard; reads are
// counted so that tests can see what was fetched.
class FakePasteboard final : public platform::Pasteboard {
    Q_OBJECT
public:
    using Content = QMap<QString, QByteArray>;

    // Another owner's offer, by format; emits `changed` like the desktop would.
    void copy(Content content);
    void copyText(const QString &text) { copy({{plainText, text.toUtf8()}}); }
    // The current offer by format.
    const Content &content() const { return m_content; }

    int changeCount() const override { return m_changeCount; }
    QStringList formats() const override;
    std::optional<QString> text() const override;
    std::optional<QByteArray> data(const QString &format) const override;
    std::optional<QImage> image() const override;
    void write(const Offer &offer) override;
    void clear() override;

    int writes = 0;
    mutable QStringList fetched; // formats whose bytes were asked for

private:
    void replace(Content content);

    Content m_content;
    int m_changeCount = 0;
};

} // namespace tavrix::test
