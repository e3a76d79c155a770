#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace tavrix::platform {

// Turns SIGINT/SIGTERM-style signals into a Qt signal on the main thread, so that the
// application can quit through its normal shut-down path.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tavrix::platform
