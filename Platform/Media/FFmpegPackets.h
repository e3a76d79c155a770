#pragma once

#include <QString>

#include <functional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace tavrix::platform {

// Takes one encoded packet; false, with the reason in `error`, stops the take.
using PacketSink = std::function<bool(AVPacket *, QString *error)>;

// Sends a frame (none flushes) to an encoder and hands every packet it has ready to `sink`.
bool encodeInto(AVCodecContext *encoder, const AVFrame *frame, const PacketSink &sink, const QString &encoderName,
                QString *error);

} // namespace tavrix::platform
