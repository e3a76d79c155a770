#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrix::platform {

// What a later start asks of the running instance, one line on its local socket: "activate"
// to come forward, or "open <address>" to take an address of the forwarded scheme.
struct InstanceMessage {
    enum class Kind { activate, open };

    Kind kind = Kind::activate;
    QString url; // open only

    static constexpr int maxURLBytes = 8 * 1024;
    // "open ", the longest address and the line feed.
    static constexpr qsizetype maxLineBytes = 5 + maxURLBytes + 1;

    // The line that carries this message, line feed included.
    QByteArray line() const;
    // The message `line` carries, or nothing when it is not one the instance takes for `scheme`.
    static std::optional<InstanceMessage> read(const QByteArray &line, const QString &scheme);
    // Text beginning with "<scheme>:", at most 8 KiB, without control characters.
    static bool isForwardable(const QString &url, const QString &scheme);

    bool operator==(const InstanceMessage &) const = default;
};

} // namespace tavrix::platform
