#pragma once

#include <QImage>

#include <random>

namespace tavrix::test {

// A tall page like a document being scrolled: lines of glyph-like runs that differ from row
// to row, blank leading, a rule and a colour block now and then. The same seed gives the same page.
inline QImage scrollingPage(int width, int height, unsigned seed = 7)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(0xfff8f8f4);
    const auto run = [&page](int y, int from, int to, QRgb colour) {
        auto *line = reinterpret_cast<QRgb *>(page.scanLine(y));
        for (int x = std::max(from, 0); x < std::min(to, page.width()); ++x)
            line[x] = colour;
    };
    int y = 0;
    for (int block = 0; y < height; ++block) {
        if (block % 7 == 6) {
            run(y, 0, width, 0xff9090a0);
            const QRgb tint = qRgb(60 + pick(160), 60 + pick(160), 60 + pick(160));
            for (int row = y + 3; row < std::min(y + 33, height); ++row)
                run(row, width / 10, width / 2, tint);
        }
        const int left = block % 7 == 6 ? width / 2 + 8 : 8 + pick(24);
        for (int x = left; x < width - 8;) {
            const int word = 12 + pick(60);
            for (int row = y + 2; row < std::min(y + 16, height); ++row) {
                for (int glyph = x; glyph < std::min(x + word, width - 8); glyph += 3) {
                    if (pick(3) != 0)
                        run(row, glyph, glyph + 2, qRgb(20 + pick(40), 20 + pick(40), 30 + pick(60)));
                }
            }
            x += word + 6 + pick(10);
        }
        y += block % 7 == 6 ? 38 : 20;
    }
    return page;
}

// Rows [top, top + rows) of `page`, as a still of the region would show them.
inline QImage stillOf(const QImage &page, int top, int rows)
{
    return page.copy(0, top, page.width(), rows);
}

} // namespace tavrix::test
