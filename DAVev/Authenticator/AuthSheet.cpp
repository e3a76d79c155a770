#include "DAVev/Authenticator/AuthSheet.h"

#include "DAVev/Lifecycle/EscapeActionRouter.h"

#include <QPointer>

namespace tavrix {

AuthSheet::AuthSheet(EscapeActionRouter &escapeRouter, QString escapeId, QWidget *parent)
    : QWidget(parent), m_escapeRouter(escapeRouter), m_escapeId(std::move(escapeId))
{
    setAttribute(Qt::WA_TranslucentBackground);
    registerEscape();
}

AuthSheet::~AuthSheet()
{
    m_escapeRouter.remove(m_escapeId);
}

void AuthSheet::registerEscape()
{
    m_escapeRouter.set(m_escapeId, [self = QPointer(this)] {
        if (self)
            self->handleEscape();
    });
}

} // namespace tavrix
