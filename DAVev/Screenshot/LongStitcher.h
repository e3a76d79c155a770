#pragma once

#include "Platform/Runtime/SerialQueue.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix {

// Turns the stills of a scrolling capture into one tall image: each still keeps only the rows
// it adds at its bottom, found by comparing narrow grey row signatures. All work runs on its
// own serial queue; the public calls only enqueue and return.
class LongStitcher {
public:
    static constexpr int downW = 40;
    static constexpr int maxHeight = 30000;

    // One entry per pixel row, top first: the row's middle five sixths squeezed to 40 grey bytes.
    using SignatureRow = std::array<std::uint8_t, downW>;
    using Signature = std::vector<SignatureRow>;

    struct SearchRange {
        int dMin;
        int dMax;
    };

    explicit LongStitcher(platform::Scheduler &scheduler,
                          platform::SerialQueue::Mode mode = platform::SerialQueue::Mode::threaded);

    void add(QImage still);
    // `done` runs on the main thread with the tall image, or a null image when there is none.
    // The image takes the stitched rows over, so the stitcher starts empty afterwards.
    void finish(std::function<void(QImage)> done);
    void reset();

    static std::optional<Signature> signature(const QImage &image);
    // How many rows the content moved up from `previous` to `current`, if clearly found.
    static std::optional<int> bestScrollOffset(const Signature &previous, const Signature &current);
    // The offsets searched between stills of `rows` rows; none when they are too short.
    static std::optional<SearchRange> searchRange(int rows);
    // The rows of the current still that the score of offset `d` compares, with `divisor` the
    // number of samples it aims for.
    static std::vector<int> sampledRows(int rows, int d, int divisor);

private:
    struct Unmap {
        std::size_t bytes;
        void operator()(std::uint8_t *rows) const;
    };

    void ingest(const QImage &still);
    bool append(const QImage &still, int from);
    bool reserve(int rows);
    QImage composite();
    void clear();

    // Touched on the queue only. The accepted rows go straight into one mapping, reserved for
    // the tallest capture at the first still, which the result then adopts: fresh memory is
    // written once per row and costs nothing until written.
    std::unique_ptr<std::uint8_t, Unmap> m_rows;
    int m_capacity = 0; // rows
    int m_width = 0;
    int m_strips = 0;
    std::optional<Signature> m_lastSig;
    int m_totalHeight = 0;
    platform::SerialQueue m_queue;
};

} // namespace tavrix
