#include "Platform/Desktop/BilinearScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavrix::platform {

namespace {

// Weights of 7 bits, as the server's: a pair of them adds up to this.
constexpr int unit = 128;

// Where a destination pixel's centre falls between two source pixels, in 16.16 fixed point as
// the server's transform puts it: the first of the two and the second one's weight.
struct Sample {
    int first;
    int weight;
};

Sample sampleAt(int destination, int64_t inverse, int64_t shift)
{
    const int64_t centre = (int64_t(destination) << 16) + 0x8000;
    const int64_t position = ((inverse * centre + 0x8000) >> 16) + shift - 0x8000;
    return {int(position >> 16), int((position >> 9) & 0x7f)};
}

int64_t fixed(double value)
{
    return std::llround(value * 65536);
}

#if defined(__x86_64__)

// A destination row is drawn from a blended source row laid out with one pixel more on each
// side (the edge held or clear there) and room for the last 16-byte read.
constexpr int rowMargin = 1;
constexpr int rowSlack = 4;

// Four destination pixels, each neighbouring two read from one 16-byte window of the blended
// row: the windows' bytes as (left, right) pairs per channel, and the weights of each pair.
struct alignas(32) Quad {
    uint8_t shuffle[32];
    uint8_t weights[32];
};

} // namespace

struct BilinearScaler::Columns {
    std::vector<Quad> quads;   // an even number
    std::vector<int32_t> base; // per two pixels: their window's first pixel in the blended row
    int first = 0;             // the blended row's pixels the pairs read, within the source
    int last = 0;
};

namespace {

BilinearScaler::Columns columnsFor(int sourceWidth, int left, int width, int64_t inverse, int64_t shift)
{
    const int pairs = ((width + 7) / 8) * 4;
    BilinearScaler::Columns columns;
    columns.quads.resize(size_t(pairs / 2));
    columns.base.resize(size_t(pairs));
    // The blended row's index of a sample's first pixel (the margin counted), and its weight.
    const auto at = [&](int column) {
        Sample sample = sampleAt(left + std::min(column, width - 1), inverse, shift);
        sample.first += rowMargin;
        if (sample.first < 0)
            sample = {0, 0};
        else if (sample.first > sourceWidth)
            sample = {sourceWidth, unit};
        return sample;
    };
    for (int pair = 0; pair < pairs; ++pair) {
        const Sample left = at(2 * pair);
        const Sample right = at(2 * pair + 1);
        const int step = right.first - left.first;
        Quad &quad = columns.quads[size_t(pair / 2)];
        uint8_t *shuffle = quad.shuffle + 16 * (pair % 2);
        uint8_t *weights = quad.weights + 16 * (pair % 2);
        for (int channel = 0; channel < 4; ++channel) {
            shuffle[2 * channel] = uint8_t(channel);
            shuffle[2 * channel + 1] = uint8_t(4 + channel);
            shuffle[8 + 2 * channel] = uint8_t(4 * step + channel);
            shuffle[8 + 2 * channel + 1] = uint8_t(4 * step + 4 + channel);
            weights[2 * channel] = uint8_t(unit - left.weight);
            weights[2 * channel + 1] = uint8_t(left.weight);
            weights[8 + 2 * channel] = uint8_t(unit - right.weight);
            weights[8 + 2 * channel + 1] = uint8_t(right.weight);
        }
        columns.base[size_t(pair)] = left.first;
    }
    columns.first = std::max(0, at(0).first - rowMargin);
    columns.last = std::min(sourceWidth - 1, at(width - 1).first + 1 - rowMargin);
    return columns;
}

// Bytes offset by 128, so that pixels go in as the signed operand of the multiply-add and the
// weights (up to 128) as the unsigned one; adding this back (with the rounding) undoes it.
constexpr int16_t unbias = unit * 128 + unit / 2;

__attribute__((target("avx2"), always_inline)) inline __m256i weighted(__m256i weights, __m256i biasedPairs)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(weights, biasedPairs), _mm256_set1_epi16(unbias)), 7);
}

// `out[x]` = `above` and `below` blended with `weight` for `below`, for x in [first, last].
__attribute__((target("avx2"))) void blendRows(const uint32_t *above, const uint32_t *below, int weight, int first, int last, uint32_t *out)
{
    if (last < first)
        return;
    if (weight == 0 || above == below) {
        std::memcpy(out + first, (weight == 0 ? above : below) + first, size_t(last + 1 - first) * 4);
        return;
    }
    const __m256i bias = _mm256_set1_epi8(char(0x80));
    const __m256i weights = _mm256_set1_epi16(int16_t((weight << 8) | (unit - weight)));
    int x = first;
    for (; x + 8 <= last + 1; x += 8) {
        const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(above + x)), bias);
        const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(below + x)), bias);
        const __m256i low = weighted(weights, _mm256_unpacklo_epi8(a, b));
        const __m256i high = weighted(weights, _mm256_unpackhi_epi8(a, b));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_packus_epi16(low, high));
    }
    for (; x <= last; ++x) {
        const auto *a = reinterpret_cast<const uint8_t *>(above + x);
        const auto *b = reinterpret_cast<const uint8_t *>(below + x);
        auto *o = reinterpret_cast<uint8_t *>(out + x);
        for (int channel = 0; channel < 4; ++channel)
            o[channel] = uint8_t(((unit - weight) * a[channel] + weight * b[channel] + unit / 2) >> 7);
    }
}

// Four destination pixels from the blended row, from the `pair`th two on.
__attribute__((target("avx2"), always_inline)) inline __m256i sampleRow(const uint32_t *row, const BilinearScaler::Columns &columns, int pair, __m256i opacity, bool faded)
{
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + columns.base[size_t(pair)]));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + columns.base[size_t(pair) + 1]));
    const Quad &quad = columns.quads[size_t(pair / 2)];
    const __m256i shuffles = _mm256_load_si256(reinterpret_cast<const __m256i *>(quad.shuffle));
    const __m256i weights = _mm256_load_si256(reinterpret_cast<const __m256i *>(quad.weights));
    const __m256i window = _mm256_xor_si256(_mm256_set_m128i(right, left), _mm256_set1_epi8(char(0x80)));
    __m256i value = weighted(weights, _mm256_shuffle_epi8(window, shuffles));
    if (faded) {
        // value * opacity / 255, rounded as the server multiplies by a mask.
        const __m256i product = _mm256_add_epi16(_mm256_mullo_epi16(value, opacity), _mm256_set1_epi16(128));
        value = _mm256_srli_epi16(_mm256_add_epi16(product, _mm256_srli_epi16(product, 8)), 8);
    }
    return value;
}

__attribute__((target("avx2"))) void sampleColumns(const uint32_t *row, const BilinearScaler::Columns &columns, int width, int alpha, uint32_t *out)
{
    const __m256i opacity = _mm256_set1_epi16(int16_t(alpha));
    const bool faded = alpha < 255;
    for (int x = 0; x < width; x += 8) {
        const int pair = x / 2;
        const __m256i low = sampleRow(row, columns, pair, opacity, faded);
        const __m256i high = sampleRow(row, columns, pair + 2, opacity, faded);
        // Each half holds pixels 0, 1, 4, 5 and 2, 3, 6, 7 of the eight: put in order.
        const __m256i pixels = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), _MM_SHUFFLE(3, 1, 2, 0));
        if (x + 8 <= width) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), pixels);
        } else {
            alignas(32) uint32_t tail[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(tail), pixels);
            std::memcpy(out + x, tail, size_t(width - x) * 4);
        }
    }
}

#endif

} // namespace

bool BilinearScaler::handles(double inverse)
{
#if defined(__x86_64__)
    return inverse > 0 && inverse <= 2 && __builtin_cpu_supports("avx2");
#else
    Q_UNUSED(inverse);
    return false;
#endif
}

BilinearScaler::BilinearScaler(const QImage &source, const Mapping &mapping, int left, int width)
    : m_source(source), m_mapping(mapping), m_width(width)
{
    if (!handles(mapping.inverse) || source.format() != QImage::Format_ARGB32_Premultiplied || source.width() < 2 || source.height() < 2
        || width <= 0)
        return;
#if defined(__x86_64__)
    m_columns = std::make_unique<Columns>(columnsFor(source.width(), left, width, fixed(mapping.inverse), fixed(mapping.shift.x())));
    m_blended.resize(size_t(source.width() + rowMargin * 2 + rowSlack));
    if (mapping.edge == Edge::clear)
        m_clearRow.resize(size_t(source.width()));
#else
    Q_UNUSED(left);
#endif
}

BilinearScaler::~BilinearScaler() = default;

bool BilinearScaler::draw(QImage &target, int top, int rows)
{
    if (!m_columns || target.format() != QImage::Format_ARGB32_Premultiplied || target.width() < m_width || target.height() < rows)
        return false;
#if defined(__x86_64__)
    const int64_t inverse = fixed(m_mapping.inverse);
    const int64_t shift = fixed(m_mapping.shift.y());
    const int alpha = int(std::lround(std::clamp(m_mapping.opacity, 0.0, 1.0) * 255));
    const bool held = m_mapping.edge == Edge::held;
    const int width = m_source.width();
    const int height = m_source.height();
    uint32_t *row = m_blended.data() + rowMargin;
    const auto sourceRow = [&](int y) -> const uint32_t * {
        if (!held && (y < 0 || y >= height))
            return m_clearRow.data();
        return reinterpret_cast<const uint32_t *>(m_source.constScanLine(std::clamp(y, 0, height - 1)));
    };
    for (int y = 0; y < rows; ++y) {
        const Sample sample = sampleAt(top + y, inverse, shift);
        blendRows(sourceRow(sample.first), sourceRow(sample.first + 1), sample.weight, m_columns->first, m_columns->last, row);
        row[-1] = held ? row[0] : 0;
        row[width] = held ? row[width - 1] : 0;
        sampleColumns(m_blended.data(), *m_columns, m_width, alpha, reinterpret_cast<uint32_t *>(target.scanLine(y)));
    }
    return true;
#else
    Q_UNUSED(top);
    return false;
#endif
}

bool BilinearScaler::scale(const QImage &source, const Mapping &mapping, QImage &target, const QRect &area)
{
    BilinearScaler scaler(source, mapping, area.x(), area.width());
    return !area.isEmpty() && target.height() >= area.height() && scaler.draw(target, area.y(), area.height());
}

} // namespace tavrix::platform
