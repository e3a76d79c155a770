#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <functional>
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

// Line n of a page whose lines differ only in their number.
inline QString repeatedLine(int n)
{
    return QStringLiteral("Row %1: the quick brown fox jumps over the lazy dog").arg(n);
}

// Line n of a page of varied words.
inline QString variedLine(int n)
{
    static const QStringList words{"alpha",   "brisk", "copper", "dune",  "ember",  "fjord", "gusto",  "harbor", "ivory",
                                   "jolly",   "kite",  "lumen",  "mossy", "nectar", "orbit", "plume",  "quartz", "rumble",
                                   "saffron", "tidal", "umber",  "vivid", "wander", "xenon", "yonder", "zephyr"};
    std::mt19937 random{unsigned(n)};
    QString text;
    for (int word = 0; word < 9; ++word)
        text += words[qsizetype(random() % unsigned(words.size()))] + u' ';
    return text;
}

// A page of `lines` lines of text, `pitch` rows apart, in the test font at 13 pixels, dark on
// white and on a grid of 8-pixel cells as a terminal shows them; `line(n)` is the text of
// line n, from 1.
inline QImage textPage(int width, int lines, int pitch, const std::function<QString(int)> &line)
{
    constexpr int cell = 8;
    QImage page(width, lines * pitch, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font;
    font.setFamilies({QStringLiteral("Inter")});
    font.setPixelSize(13);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (int n = 1; n <= lines; ++n) {
        const QString text = line(n);
        for (qsizetype at = 0; at < text.size(); ++at)
            painter.drawText(QRect(6 + int(at) * cell, (n - 1) * pitch, cell, pitch), Qt::AlignCenter, text.at(at));
    }
    return page;
}

// Rows [top, top + rows) of `page`, as a still of the region would show them.
inline QImage stillOf(const QImage &page, int top, int rows)
{
    return page.copy(0, top, page.width(), rows);
}

} // namespace tavrix::test
