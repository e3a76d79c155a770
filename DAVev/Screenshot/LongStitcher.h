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

    struct Result {
        // Null when no still was stitched to the first.
        QImage image;
        // Stills after the last stitched one matched the page at distant offsets alike (lines
        // that repeat): they were left out, so the image ends where the page was last followed.
        bool cutShort = false;
    };

    // How far from an offset another one counts as a rival, and how much worse than the offset
    // the best rival must fit for the offset to stand out.
    static constexpr int rivalDistance = 8;
    static constexpr double rivalMargin = 3.0;
    static constexpr double rivalRatio = 3.0;

    explicit LongStitcher(platform::Scheduler &scheduler,
                          platform::SerialQueue::Mode mode = platform::SerialQueue::Mode::threaded);

    void add(QImage still);
    // `done` runs on the main thread with the tall image, or a null image when there is none.
    // The image takes the stitched rows over, so the stitcher starts empty afterwards.
    void finish(std::function<void(Result)> done);
    void reset();

    static std::optional<Signature> signature(const QImage &image);
    // How many rows the content moved up from `previous` to `current`, if clearly found.
    static std::optional<int> bestScrollOffset(const Signature &previous, const Signature &current);
    // An offset more than `rivalDistance` rows from `d` that fits nearly as well as `d` does
    // (lines that repeat fit many offsets alike); nothing when `d` stands out: the best of those
    // offsets fits at least `rivalMargin` grey levels and `rivalRatio` times worse than `d`.
    static std::optional<int> rivalOf(const Signature &previous, const Signature &current, int d);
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
    Result composite();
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
    // A still since the last stitched one was left out as ambiguous.
    bool m_lostTrack = false;
    platform::SerialQueue m_queue;
};

} // namespace tavrix
