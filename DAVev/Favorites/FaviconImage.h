#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tavrix {

// Site icons from untrusted bytes: only PNG, ICO, JPEG, GIF, BMP and WebP, told by their
// content; a declared size above 1024 × 1024 is refused before decoding, decoding may allocate
// at most 16 MB, and of an ICO the largest frame is taken. An icon smaller than 8 × 8 is none;
// a larger one is scaled to fit 64 × 64.
class FaviconImage {
public:
    static constexpr int maxDeclaredSide = 1024;
    static constexpr int allocationLimitMegabytes = 16;
    static constexpr int minSide = 8;
    static constexpr int maxSide = 64;

    static std::optional<QImage> decode(const QByteArray &bytes);
    static std::optional<QByteArray> png(const QImage &image);
};

} // namespace tavrix
