#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QList>
#include <QMap>
#include <QPointer>

namespace tavrix::test {

// A clipboard held in memory. `copy` is another application taking the clipboard; reads are
// counted so that tests can see what was fetched. A read answers at once with the offer of the
// moment unless `holdReads` is set: then it waits until `answer` gives it the offer it was
// asked on, or `leaveUnanswered` says its owner did not answer.
class FakePasteboard final : public platform::Pasteboard {
    Q_OBJECT
public:
    using Content = QMap<QString, QByteArray>;

    // Another owner's offer, by format; emits `changed` like the desktop would.
    void copy(Content content);
    void copyText(const QString &text) { copy({{plainText, text.toUtf8()}}); }
    // Another owner's text selection (PRIMARY); moves no count.
    void select(Content content) { m_primary = std::move(content); }
    // The current offer by format.
    const Content &content() const { return m_content; }
    // The current offer, read at once.
    QStringList formats() const { return m_content.keys(); }
    std::optional<QString> text() const;
    std::optional<QByteArray> data(const QString &format) const;
    // What a read of the clipboard for `formats` would bring now.
    platform::PasteboardContents readAtOnce(const QStringList &formats) { return readNow({Selection::clipboard, formats}).contents; }

    int changeCount() const override { return m_changeCount; }
    bool isOffered() const override { return !m_content.isEmpty(); }
    void read(const Request &request, const QObject *context, std::function<void(const Reading &)> done) override;
    void write(const Offer &offer) override;
    void clear() override;

    qsizetype pendingReads() const { return m_pending.size(); }
    void answer(qsizetype index = 0);
    void leaveUnanswered(qsizetype index = 0);

    bool holdReads = false;
    int writes = 0;
    QStringList fetched; // formats whose bytes were asked for

private:
    struct Pending {
        Reading reading;
        QPointer<const QObject> context;
        std::function<void(const Reading &)> done;
    };

    void replace(Content content);
    Reading readNow(const Request &request);
    void deliver(qsizetype index, bool answered);

    Content m_content;
    Content m_primary;
    int m_changeCount = 0;
    QList<Pending> m_pending;
};

} // namespace tavrix::test
