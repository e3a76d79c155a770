#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix::devtools {

// The confirmation of a copy: the copied value is marked at once and each copy clears its own
// mark 1.3 s later, unless another value was copied meanwhile. Nothing is ever cancelled.
class CopyFlash : public QObject {
    Q_OBJECT
public:
    static constexpr double duration = 1.3;

    explicit CopyFlash(platform::Scheduler &scheduler, QObject *parent = nullptr);

    void flash(const QString &value = {});
    bool isShowing() const { return m_value.has_value(); }
    bool isShowing(const QString &value) const { return m_value == value; }

signals:
    void changed();

private:
    platform::Scheduler &m_scheduler;
    std::optional<QString> m_value;
};

} // namespace tavrix::devtools
