#pragma once

#include <QObject>

#include <map>
#include <memory>

class QSocketNotifier;

namespace tavrix::platform {

// Collects the exit status of the programs we start, as soon as each ends, so that none is
// left behind as a zombie. Watches each child through a pidfd on the main loop.
class ChildReaper : public QObject {
public:
    explicit ChildReaper(QObject *parent = nullptr);
    ~ChildReaper() override;

    void watch(qint64 pid);

private:
    void reap(qint64 pid);

    std::map<qint64, std::unique_ptr<QSocketNotifier>> m_children;
};

} // namespace tavrix::platform
