// The image tools' export against vipsthumbnail, in the same run: 100 photos of 4000 × 3000
// (gradient and noise at Q 92, EXIF with a position, a red block in the corner a viewer sees
// top-left, ten stored with orientation 6 and ten with 8), made once into a temporary folder and
// not timed. One untimed warm-up of each, then five rounds alternating. Each run is a child
// process measured with wait4 (wall time, peak RSS); every run's output is checked. Printed: the
// export's ratio to vipsthumbnail and the end-to-end one, our load and export against its whole run.
//   tavrix-image-export-bench
#include <vips/vips8>

#include "DAVev/ImageTools/ImageToolsLogic.h"
#include "bench/Median.h"
#include "bench/SpawnAndWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tavrix;

namespace {

constexpr int photoCount = 100;
constexpr int rounds = 5;

int orientationOf(int index)
{
    return index < 10 ? 6 : index < 20 ? 8 : 1;
}

QString photoName(int index)
{
    return QStringLiteral("photo%1.jpg").arg(index, 3, 10, QLatin1Char('0'));
}

void makePhotos(const QString &folder)
{
    const vips::VImage xyz = vips::VImage::xyz(4000, 3000);
    const vips::VImage gradient = (xyz[0] * (200.0 / 4000)).bandjoin(xyz[1] * (200.0 / 3000)).bandjoin(xyz[0] * 0 + 90);
    const vips::VImage photo = (gradient + vips::VImage::gaussnoise(4000, 3000, vips::VImage::option()->set("sigma", 18.0)))
                                   .cast(VIPS_FORMAT_UCHAR)
                                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                                   .copy_memory();
    const vips::VImage red = vips::VImage::black(300, 300, vips::VImage::option()->set("bands", 3)) + std::vector<double>{255, 0, 0};
    for (int index = 0; index < photoCount; ++index) {
        const int orientation = orientationOf(index);
        // Where the displayed top-left corner lies in the stored pixels.
        const int y = orientation == 6 ? 3000 - 300 : 0;
        const int x = orientation == 8 ? 4000 - 300 : 0;
        vips::VImage image = photo.insert(red.cast(VIPS_FORMAT_UCHAR), x, y).copy();
        image.set(VIPS_META_ORIENTATION, orientation);
        image.set("exif-ifd3-GPSLatitudeRef", "N (N, ASCII, 2 components, 2 bytes)");
        image.set("exif-ifd3-GPSLatitude", "48/1 51/1 24/1 (48, 51, 24, Rational, 3 components, 24 bytes)");
        image.jpegsave(QFile::encodeName(QDir(folder).filePath(photoName(index))).constData(), vips::VImage::option()->set("Q", 92));
    }
}

struct Run {
    bool checked = false;
    double imagesPerSecond = 0;
    double peakMegabytes = 0;
    double meanKilobytes = 0;
    double loadSeconds = 0;
};

// Every photo written once, upright at 2000 on its longer side, red top-left; ours also
// without a position and upright in its EXIF. The mean file size in kilobytes, or -1.
double checkedMeanKilobytes(const QString &folder, const QString &suffix, bool ours)
{
    qint64 bytes = 0;
    for (int index = 0; index < photoCount; ++index) {
        const QString path = QDir(folder).filePath(photoName(index).replace(QStringLiteral(".jpg"), suffix));
        if (!QFileInfo::exists(path))
            return -1;
        const vips::VImage stored = vips::VImage::new_from_file(QFile::encodeName(path).constData());
        const vips::VImage image = stored.autorot();
        const bool turned = orientationOf(index) != 1;
        const std::vector<double> corner = image.getpoint(20, 20);
        if (image.width() != (turned ? 1500 : 2000) || image.height() != (turned ? 2000 : 1500) || corner[0] < 200 || corner[1] > 60)
            return -1;
        const bool upright = stored.get_typeof(VIPS_META_ORIENTATION) == 0 || stored.get_int(VIPS_META_ORIENTATION) == 1;
        if (ours && (stored.get_typeof("exif-ifd3-GPSLatitude") != 0 || !upright))
            return -1;
        bytes += QFileInfo(path).size();
    }
    return double(bytes) / photoCount / 1024;
}

Run runOurs(const QString &photos, const QString &work, int round)
{
    Run run;
    const QString home = QDir(work).filePath(QStringLiteral("home-%1").arg(round));
    QDir().mkpath(home);
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [](const QString &entry) { return entry.startsWith("HOME=") || entry.startsWith("XDG_"); }),
                      environment.end());
    environment << QStringLiteral("HOME=") + home;
    const QString log = QDir(work).filePath(QStringLiteral("ours-%1.log").arg(round));
    double seconds = 0;
    if (!bench::spawnAndWait({QStringLiteral(TAVRIX_IMAGE_EXPORT_RUN), photos}, environment, seconds, run.peakMegabytes, log))
        return run;
    QFile output(log);
    output.open(QIODevice::ReadOnly);
    double exportSeconds = 0;
    for (const QByteArray &line : output.readAll().split('\n')) {
        if (line.startsWith("load "))
            run.loadSeconds = line.mid(5).toDouble();
        if (line.startsWith("export "))
            exportSeconds = line.split(' ').value(1).toDouble();
    }
    const QStringList batches = QDir(home + QStringLiteral("/Downloads")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    run.meanKilobytes = batches.size() == 1 ? checkedMeanKilobytes(home + QStringLiteral("/Downloads/") + batches.first(), "-2000.jpg", true) : -1;
    run.checked = run.meanKilobytes > 0 && exportSeconds > 0;
    run.imagesPerSecond = exportSeconds > 0 ? photoCount / exportSeconds : 0;
    QDir(home).removeRecursively();
    return run;
}

Run runAnchor(const QString &vipsthumbnail, const QString &photos, const QString &work, int round)
{
    Run run;
    const QString out = QDir(work).filePath(QStringLiteral("anchor-%1").arg(round));
    QDir().mkpath(out);
    QStringList arguments{vipsthumbnail, QStringLiteral("-s"), QStringLiteral("2000"), QStringLiteral("-o"),
                          out + QStringLiteral("/%s.jpg[Q=80,strip]")};
    for (int index = 0; index < photoCount; ++index)
        arguments << QDir(photos).filePath(photoName(index));
    double seconds = 0;
    if (!bench::spawnAndWait(arguments, QProcessEnvironment::systemEnvironment().toStringList(), seconds, run.peakMegabytes,
                      QDir(work).filePath(QStringLiteral("anchor-%1.log").arg(round))))
        return run;
    run.meanKilobytes = checkedMeanKilobytes(out, ".jpg", false);
    run.checked = run.meanKilobytes > 0;
    run.imagesPerSecond = photoCount / seconds;
    QDir(out).removeRecursively();
    return run;
}

void report(const char *name, const std::vector<Run> &runs)
{
    std::vector<double> speeds;
    std::vector<double> peaks;
    for (const Run &run : runs) {
        speeds.push_back(run.imagesPerSecond);
        peaks.push_back(run.peakMegabytes);
    }
    const auto [low, high] = std::minmax_element(speeds.begin(), speeds.end());
    std::printf("%-14s %6.2f images/s (%.2f–%.2f), peak RSS %.0f MB, mean file %.0f KB\n", name, bench::median(speeds), *low, *high,
                bench::median(peaks), runs.front().meanKilobytes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ImageTools::start();
    const QString vipsthumbnail = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vipsthumbnail.isEmpty()) {
        std::fprintf(stderr, "vipsthumbnail is missing: install it with scripts/bootstrap --bench-anchors\n");
        return 1;
    }
    QTemporaryDir work;
    const QString photos = QDir(work.path()).filePath(QStringLiteral("photos"));
    QDir().mkpath(photos);
    makePhotos(photos);
    runOurs(photos, work.path(), 0);
    runAnchor(vipsthumbnail, photos, work.path(), 0);
    std::vector<Run> ours;
    std::vector<Run> anchor;
    for (int round = 1; round <= rounds; ++round) {
        ours.push_back(runOurs(photos, work.path(), round));
        anchor.push_back(runAnchor(vipsthumbnail, photos, work.path(), round));
        if (!ours.back().checked || !anchor.back().checked) {
            std::fprintf(stderr, "round %d: an output failed its checks (ours %d, vipsthumbnail %d)\n", round, ours.back().checked,
                         anchor.back().checked);
            return 1;
        }
    }
    report("tavrix", ours);
    report("vipsthumbnail", anchor);
    std::vector<double> loads;
    std::vector<double> ourSpeeds;
    std::vector<double> endToEnd;
    std::vector<double> anchorSpeeds;
    for (size_t i = 0; i < size_t(rounds); ++i) {
        loads.push_back(ours[i].loadSeconds);
        ourSpeeds.push_back(ours[i].imagesPerSecond);
        // Our load and export against vipsthumbnail's whole run, which reads as it goes.
        endToEnd.push_back(photoCount / (ours[i].loadSeconds + photoCount / ours[i].imagesPerSecond));
        anchorSpeeds.push_back(anchor[i].imagesPerSecond);
    }
    const auto [lowLoad, highLoad] = std::minmax_element(loads.begin(), loads.end());
    std::printf("export ratio %.2f (goal ≥ 1.5), load + export ratio %.2f (goal ≥ 1.5), our load %.2f s (%.2f–%.2f)\n",
                bench::median(ourSpeeds) / bench::median(anchorSpeeds), bench::median(endToEnd) / bench::median(anchorSpeeds),
                bench::median(loads), *lowLoad, *highLoad);
    return 0;
}
