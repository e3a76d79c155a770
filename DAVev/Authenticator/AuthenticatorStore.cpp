#include "DAVev/Authenticator/AuthenticatorStore.h"

namespace tavrix {

AuthenticatorStore::AuthenticatorStore(QObject *parent) : QObject(parent) {}

void AuthenticatorStore::setHasUnsynced(bool hasUnsynced)
{
    if (m_hasUnsynced == hasUnsynced)
        return;
    m_hasUnsynced = hasUnsynced;
    emit hasUnsyncedChanged();
}

} // namespace tavrix
