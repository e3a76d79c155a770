#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QByteArrayList>

#include <atomic>
#include <functional>
#include <list>
#include <thread>

namespace tavrix::platform {

// Reads X selections the way ICCCM asks (TARGETS first, INCR for large data), each read on a
// thread and an X connection of its own, so that an owner that answers slowly or never holds
// only that read, and that for at most `Pasteboard::answerBoundMs` in all. Destroying the
// reader ends the reads under way at once; they deliver nothing.
class SelectionReader {
public:
    // Runs on the read's thread.
    using Delivery = std::function<void(Pasteboard::Reading::Outcome, PasteboardContents)>;

    SelectionReader();
    ~SelectionReader();
    SelectionReader(const SelectionReader &) = delete;
    SelectionReader &operator=(const SelectionReader &) = delete;

    void read(const Pasteboard::Request &request, Delivery delivery);

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> finished = false;
    };

    void joinFinished();

    // The picture MIME types that decode here, for `Pasteboard::anyImage`: listing them loads
    // every image plugin, which waits for the first read of a picture.
    QByteArrayList m_pictureFormats;
    // Written once, at the end, to wake every read under way.
    const int m_stopSignal;
    std::atomic<bool> m_stopping = false;
    std::list<Worker> m_workers;
};

} // namespace tavrix::platform
