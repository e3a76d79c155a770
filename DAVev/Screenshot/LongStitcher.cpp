#include "DAVev/Screenshot/LongStitcher.h"

#include "DAVev/Core/Log.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace tavrix {

namespace {

struct Sampling {
    int first;
    int step;
    int end; // exclusive
};

// Which current rows the score of offset `d` compares: about `divisor` rows of the overlap,
// leaving a margin at both ends.
Sampling sampling(int rows, int d, int divisor)
{
    const int overlap = rows - d;
    const int margin = std::min(overlap / 5, rows / 20);
    const int span = overlap - 2 * margin;
    return {margin, span >= divisor ? span / divisor : 1, overlap - margin};
}

bool searchable(int rows, int d)
{
    const int overlap = rows - d;
    const int margin = std::min(overlap / 5, rows / 20);
    return overlap >= 25 && overlap - 2 * margin > 0;
}

std::vector<int> contrasts(const LongStitcher::Signature &signature)
{
    std::vector<int> out;
    out.reserve(signature.size());
    for (const auto &row : signature) {
        const auto [low, high] = std::minmax_element(row.begin(), row.end());
        out.push_back(int(*high) - int(*low));
    }
    return out;
}

double rowDifference(const LongStitcher::SignatureRow &a, const LongStitcher::SignatureRow &b)
{
    int sum = 0;
    for (size_t k = 0; k < a.size(); ++k)
        sum += std::abs(int(a[k]) - int(b[k]));
    return double(sum) / double(a.size());
}

// What the search needs of both signatures, with each row's contrast computed once.
struct Pair {
    const LongStitcher::Signature &previous;
    const LongStitcher::Signature &current;
    std::vector<int> previousContrast;
    std::vector<int> currentContrast;
    int rows;

    // The mean row difference of offset `d`; none with fewer than 8 rows of contrast.
    std::optional<double> score(int d, int divisor) const
    {
        const Sampling plan = sampling(rows, d, divisor);
        double sum = 0;
        int counted = 0;
        for (int y = plan.first; y < plan.end; y += plan.step) {
            const size_t now = size_t(y);
            const size_t before = size_t(y + d);
            if (std::max(currentContrast[now], previousContrast[before]) < 10)
                continue;
            sum += rowDifference(current[now], previous[before]);
            ++counted;
        }
        if (counted < 8)
            return std::nullopt;
        return sum / counted;
    }

    // The lowest score over [from, to], leaving out the offsets within `reach` rows of `away`
    // when given; a tie keeps the smaller offset.
    std::optional<std::pair<int, double>> best(int from, int to, int divisor, std::optional<int> away = {}, int reach = 0) const
    {
        std::optional<std::pair<int, double>> kept;
        for (int d = from; d <= to; ++d) {
            if (!searchable(rows, d) || (away && std::abs(d - *away) <= reach))
                continue;
            const auto value = score(d, divisor);
            if (value && (!kept || *value < kept->second))
                kept = std::pair(d, *value);
        }
        return kept;
    }
};

struct Adopted {
    void *rows;
    std::size_t bytes;
};

void unmapAdopted(void *info)
{
    const auto *adopted = static_cast<Adopted *>(info);
    munmap(adopted->rows, adopted->bytes);
    delete adopted;
}

// The grey value of one pixel, in thousandths, with the Rec. 601 luma weights.
int lumaMilli(QRgb pixel)
{
    return 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel);
}

} // namespace

LongStitcher::LongStitcher(platform::Scheduler &scheduler, platform::SerialQueue::Mode mode)
    : m_queue(QStringLiteral("me.melnor.tavrix.longstitch"), scheduler, mode)
{
}

void LongStitcher::add(QImage still)
{
    m_queue.async([this, still = std::move(still)] { ingest(still); });
}

void LongStitcher::finish(std::function<void(Result)> done)
{
    m_queue.async<Result>([this] { return composite(); }, std::move(done));
}

void LongStitcher::reset()
{
    m_queue.async([this] { clear(); });
}

void LongStitcher::clear()
{
    m_rows.reset();
    m_capacity = 0;
    m_width = 0;
    m_strips = 0;
    m_lastSig.reset();
    m_totalHeight = 0;
    m_lostTrack = false;
}

std::optional<LongStitcher::Signature> LongStitcher::signature(const QImage &image)
{
    const int h = image.height();
    const int w = image.width();
    if (h <= 0 || w <= 0)
        return std::nullopt;
    const int margin = w / 12;
    const int cropWidth = w - 2 * margin;
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return std::nullopt;
    // Each sample is the box average of its own span of columns, at least one column wide.
    std::array<std::pair<int, int>, downW> spans{};
    for (int k = 0; k < downW; ++k) {
        const int from = std::min(k * cropWidth / downW, cropWidth - 1);
        const int to = std::max(from + 1, (k + 1) * cropWidth / downW);
        spans[size_t(k)] = {margin + from, margin + to};
    }
    Signature out(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int k = 0; k < downW; ++k) {
            const auto [from, to] = spans[size_t(k)];
            std::int64_t sum = 0;
            for (int x = from; x < to; ++x)
                sum += lumaMilli(line[x]);
            const std::int64_t count = std::int64_t(to - from) * 1000;
            out[size_t(y)][size_t(k)] = std::uint8_t((sum + count / 2) / count);
        }
    }
    return out;
}

std::optional<LongStitcher::SearchRange> LongStitcher::searchRange(int rows)
{
    if (rows < 49)
        return std::nullopt;
    const int dMin = rows >= 1920 ? rows / 240 : 8;
    const int dMax = rows - (rows >= 192 ? rows / 6 : 32);
    if (dMax < dMin)
        return std::nullopt;
    return SearchRange{dMin, dMax};
}

std::vector<int> LongStitcher::sampledRows(int rows, int d, int divisor)
{
    const Sampling plan = sampling(rows, d, divisor);
    std::vector<int> out;
    for (int y = plan.first; y < plan.end; y += plan.step)
        out.push_back(y);
    return out;
}

std::optional<int> LongStitcher::bestScrollOffset(const Signature &previous, const Signature &current)
{
    const int rows = int(std::min(previous.size(), current.size()));
    const auto range = searchRange(rows);
    if (!range)
        return std::nullopt;
    const Pair pair{previous, current, contrasts(previous), contrasts(current), rows};
    const auto baseline = pair.score(0, 120);
    if (!baseline)
        return std::nullopt;
    const auto coarse = pair.best(range->dMin, range->dMax, 24);
    if (!coarse)
        return std::nullopt;
    const auto refined = pair.best(std::max(range->dMin, coarse->first - 2), std::min(range->dMax, coarse->first + 2), 120);
    if (!refined)
        return std::nullopt;
    const double r = refined->second;
    const double b = *baseline;
    if (r < 14.0 && r + 1.5 < b && r < 0.72 * b)
        return refined->first;
    return std::nullopt;
}

std::optional<int> LongStitcher::rivalOf(const Signature &previous, const Signature &current, int d)
{
    const int rows = int(std::min(previous.size(), current.size()));
    const auto range = searchRange(rows);
    if (!range)
        return std::nullopt;
    const Pair pair{previous, current, contrasts(previous), contrasts(current), rows};
    const auto own = pair.score(d, 120);
    const auto coarse = pair.best(range->dMin, range->dMax, 24, d, rivalDistance);
    if (!own || !coarse)
        return std::nullopt;
    const auto rival = pair.best(std::max(range->dMin, coarse->first - 2), std::min(range->dMax, coarse->first + 2), 120, d,
                                 rivalDistance);
    if (!rival)
        return std::nullopt;
    if (rival->second >= *own + rivalMargin && rival->second >= rivalRatio * *own)
        return std::nullopt;
    return rival->first;
}

void LongStitcher::ingest(const QImage &still)
{
    auto sig = signature(still);
    if (!sig || sig->empty())
        return;
    if (!m_lastSig) {
        clear();
        m_width = still.width();
        if (!reserve(std::max(still.height(), maxHeight)) || !append(still, 0))
            return;
        m_lastSig = std::move(sig);
        return;
    }
    const auto d = bestScrollOffset(*m_lastSig, *sig);
    if (!d || m_totalHeight + *d > maxHeight)
        return;
    // An offset that others fit as well is no finding: stitching it could skip rows unseen.
    if (const auto rival = rivalOf(*m_lastSig, *sig, *d)) {
        if (!std::exchange(m_lostTrack, true))
            Log::event(QStringLiteral("long"), QStringLiteral("not stitched: offsets %1 and %2 fit alike").arg(*d).arg(*rival));
        return;
    }
    if (!append(still, still.height() - *d))
        return;
    m_lastSig = std::move(sig);
    m_lostTrack = false;
    Log::event(QStringLiteral("long"), QStringLiteral("stitched offset=%1 total=%2").arg(*d).arg(m_totalHeight));
}

// Draws the still's rows from `from` down at the bottom of the stitched rows, at their width.
bool LongStitcher::append(const QImage &still, int from)
{
    const int count = still.height() - from;
    if (m_totalHeight + count > m_capacity)
        return false;
    const qsizetype rowBytes = qsizetype(m_width) * 4;
    QImage target(m_rows.get() + m_totalHeight * rowBytes, m_width, count, rowBytes,
                  QImage::Format_ARGB32_Premultiplied);
    QImage strip(still.constScanLine(from), still.width(), count, still.bytesPerLine(), still.format());
    strip.setColorTable(still.colorTable());
    if (still.width() != m_width)
        target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(0, 0, m_width, count), strip);
    painter.end();
    m_totalHeight += count;
    ++m_strips;
    return true;
}

void LongStitcher::Unmap::operator()(std::uint8_t *rows) const
{
    munmap(rows, bytes);
}

bool LongStitcher::reserve(int rows)
{
    const std::size_t bytes = std::size_t(rows) * std::size_t(m_width) * 4;
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
        return false;
    // Big pages: faulting in fresh memory 4 KiB at a time was most of the stitching time.
    madvise(block, bytes, MADV_HUGEPAGE);
    m_rows = {static_cast<std::uint8_t *>(block), Unmap{bytes}};
    m_capacity = rows;
    return true;
}

LongStitcher::Result LongStitcher::composite()
{
    if (m_strips < 2 || m_totalHeight < 1) {
        clear();
        return {};
    }
    const bool cutShort = m_lostTrack;
    const qsizetype rowBytes = qsizetype(m_width) * 4;
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t used = (std::size_t(m_totalHeight * rowBytes) + page - 1) / page * page;
    std::size_t bytes = m_rows.get_deleter().bytes;
    std::uint8_t *rows = m_rows.release();
    if (used < bytes && munmap(rows + used, bytes - used) == 0)
        bytes = used;
    Result out{QImage(rows, m_width, m_totalHeight, rowBytes, QImage::Format_ARGB32_Premultiplied, unmapAdopted, new Adopted{rows, bytes}),
               cutShort};
    clear();
    return out;
}

} // namespace tavrix
