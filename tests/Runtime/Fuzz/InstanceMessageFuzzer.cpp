// Feeds arbitrary lines to the reader of the single-instance socket, which any process of the
// user can write to. The reader may refuse a line but must never crash, trip a sanitizer or
// hang; a message it takes is one the instance would take again when sent as written, and an
// address in it is always forwardable.
#include "Platform/Runtime/InstanceMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using tavrix::platform::InstanceMessage;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

const QString scheme = QStringLiteral("me.melnor.tavrix");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The instance reads at most this much of a line.
    const std::size_t length = std::min<std::size_t>(size, InstanceMessage::maxLineBytes);
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(length));
    const std::optional<InstanceMessage> message = InstanceMessage::read(line, scheme);
    if (!message)
        return 0;
    require(InstanceMessage::read(message->line(), scheme) == message, "a taken message reads back");
    require(message->kind == InstanceMessage::Kind::activate || InstanceMessage::isForwardable(message->url, scheme),
            "a taken address is forwardable");
    return 0;
}
