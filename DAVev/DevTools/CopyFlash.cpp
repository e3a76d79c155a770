#include "DAVev/DevTools/CopyFlash.h"

#include "Platform/Runtime/Scheduler.h"

#include <QPointer>

namespace tavrix::devtools {

CopyFlash::CopyFlash(platform::Scheduler &scheduler, QObject *parent) : QObject(parent), m_scheduler(scheduler) {}

void CopyFlash::flash(const QString &value)
{
    m_value = value;
    emit changed();
    m_scheduler.after(duration, [self = QPointer(this), value] {
        if (!self || self->m_value != value)
            return;
        self->m_value.reset();
        emit self->changed();
    });
}

} // namespace tavrix::devtools
