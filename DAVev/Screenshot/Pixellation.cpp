#include "DAVev/Screenshot/Pixellation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrix {

namespace {

void fillWithMean(QImage &image, int left, int right, int top, int bottom)
{
    double sum[4] = {0, 0, 0, 0};
    for (int y = top; y < bottom; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = left; x < right; ++x) {
            sum[0] += qRed(line[x]);
            sum[1] += qGreen(line[x]);
            sum[2] += qBlue(line[x]);
            sum[3] += qAlpha(line[x]);
        }
    }
    const double count = double(right - left) * (bottom - top);
    const QRgb mean = qRgba(int(std::lround(sum[0] / count)), int(std::lround(sum[1] / count)),
                            int(std::lround(sum[2] / count)), int(std::lround(sum[3] / count)));
    for (int y = top; y < bottom; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line + left, line + right, mean);
    }
}

} // namespace

std::vector<int> Pixellation::cellEdges(int length, double cell)
{
    std::vector<int> edges{0};
    for (int k = 1; edges.back() < length; ++k)
        edges.push_back(std::min(length, int(std::floor(k * cell))));
    return edges;
}

double Pixellation::cellSize(int pixelWidth)
{
    return std::max(float(pixelWidth) / 48.0f, 10.0f);
}

QImage Pixellation::pixellate(const QImage &still)
{
    if (still.isNull())
        return {};
    QImage image = still.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double cell = cellSize(image.width());
    const std::vector<int> columns = cellEdges(image.width(), cell);
    // Rows count from the bottom edge.
    const std::vector<int> rows = cellEdges(image.height(), cell);
    for (size_t row = 0; row + 1 < rows.size(); ++row) {
        const int top = image.height() - rows[row + 1];
        const int bottom = image.height() - rows[row];
        for (size_t column = 0; column + 1 < columns.size(); ++column)
            fillWithMean(image, columns[column], columns[column + 1], top, bottom);
    }
    image.setDevicePixelRatio(still.devicePixelRatio());
    return image;
}

} // namespace tavrix
