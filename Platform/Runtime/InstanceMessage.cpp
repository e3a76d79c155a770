#include "Platform/Runtime/InstanceMessage.h"

#include <algorithm>

namespace tavrix::platform {

namespace {
const QByteArray activateLine = "activate\n";
const QByteArray openPrefix = "open ";
} // namespace

QByteArray InstanceMessage::line() const
{
    return kind == Kind::activate ? activateLine : openPrefix + url.toUtf8() + '\n';
}

std::optional<InstanceMessage> InstanceMessage::read(const QByteArray &line, const QString &scheme)
{
    if (line == activateLine)
        return InstanceMessage{};
    if (!line.startsWith(openPrefix) || !line.endsWith('\n'))
        return std::nullopt;
    const QString url = QString::fromUtf8(line.mid(openPrefix.size()).chopped(1));
    if (!isForwardable(url, scheme))
        return std::nullopt;
    return InstanceMessage{Kind::open, url};
}

bool InstanceMessage::isForwardable(const QString &url, const QString &scheme)
{
    if (scheme.isEmpty() || !url.startsWith(scheme + QLatin1Char(':')) || url.toUtf8().size() > maxURLBytes)
        return false;
    return std::none_of(url.cbegin(), url.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace tavrix::platform
