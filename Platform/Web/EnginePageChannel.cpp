#include "Platform/Web/EnginePageChannel.h"

namespace tavrix::platform {

void EnginePageChannel::post(const QString &name, const QJsonValue &body)
{
    emit posted(name, body);
}

void EnginePageChannel::settle(int id, bool settled, const QJsonValue &value)
{
    emit settledScript(id, settled, value);
}

} // namespace tavrix::platform
