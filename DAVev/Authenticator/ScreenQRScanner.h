#pragma once

#include <QCoro/QCoroTask>

#include <QStringList>

#include <memory>

namespace tavrix::platform {
class CancellationToken;
class ScreenGrabber;
class Screens;
class SerialQueue;
} // namespace tavrix::platform

namespace tavrix {

// Finds the one-time-password links shown as QR codes on any monitor. Knows nothing of
// accounts. The pictures are searched on a worker and dropped at once; none is kept.
class ScreenQRScanner {
public:
    struct Services {
        platform::Screens &screens;
        platform::ScreenGrabber &grabber;
        // Where the pictures are searched; the main thread never waits for it.
        platform::SerialQueue &detector;
    };

    struct Result {
        // Payloads as read, in monitor order then the reader's order, each text once.
        QStringList payloads;
        // Whether the pixels of at least one monitor could be read.
        bool anyScreenRead = false;
        // Why no picture could be searched (the QR reader could not load); empty otherwise.
        QString problem;
    };

    // A cancel seen before or after any grab ends the scan with nothing.
    static QCoro::Task<Result> scan(Services services, std::shared_ptr<const platform::CancellationToken> cancellation);
    // Keeps the texts that begin with "otpauth" in any letter case, each exact text once.
    static QStringList otpPayloads(const QStringList &texts);
};

} // namespace tavrix
