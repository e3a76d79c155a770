#include "DAVev/Screenshot/CaptureFile.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <unicode/locid.h>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writtenPath(const CaptureFile::Result &result)
{
    const auto *written = std::get_if<CaptureFile::Written>(&result);
    return written ? written->path : QString();
}

} // namespace

TEST(CaptureFileName, GregorianAsciiLocalTimeWhateverTheLocale)
{
    const double at = double(QDateTime(QDate(2026, 12, 10), QTime(3, 59, 7)).toSecsSinceEpoch());
    const icu::Locale before = icu::Locale::getDefault();
    for (const char *locale : {"en_US", "th_TH@calendar=buddhist", "ar_EG", "fa_IR@calendar=persian"}) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale).section(QLatin1Char('@'), 0, 0)));
        EXPECT_EQ(CaptureFile::fileName(at), QStringLiteral("tavrix_2026-12-10_03.59.07.png")) << locale;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before, status);
    QLocale::setDefault(QLocale::c());
}

TEST(CaptureFileWrite, NewNamesAreTakenExclusivelyWithNumberedSuffixes)
{
    const QString desktop = test::TestHome::path() + QStringLiteral("/Pictures/Shots");
    const QString name = QStringLiteral("tavrix_2026-12-10_03.59.07.png");
    const QStringList expected{name, QStringLiteral("tavrix_2026-12-10_03.59.07 (2).png"),
                               QStringLiteral("tavrix_2026-12-10_03.59.07 (3).png")};
    for (int i = 0; i < expected.size(); ++i) {
        const QByteArray png = "png " + QByteArray::number(i);
        const QString path = writtenPath(CaptureFile::writeNew(desktop, name, png));
        EXPECT_EQ(path, desktop + QLatin1Char('/') + expected[i]);
        EXPECT_EQ(contentOf(path), png) << "an earlier capture is never overwritten";
        EXPECT_EQ(test::modeOf(path), 0600u);
    }
    EXPECT_EQ(test::modeOf(desktop), 0700u) << "a missing folder is made private";
    EXPECT_EQ(contentOf(desktop + QLatin1Char('/') + name), QByteArray("png 0"));
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file left behind";
}

TEST(CaptureFileWrite, ReplaceOverwritesAndFailuresSayWhy)
{
    const QString folder = test::TestHome::path() + QStringLiteral("/shots");
    const QString path = writtenPath(CaptureFile::writeNew(folder, QStringLiteral("a.png"), "first"));
    EXPECT_EQ(writtenPath(CaptureFile::replace(path, "second")), path);
    EXPECT_EQ(contentOf(path), QByteArray("second"));

    const auto notEncoded = CaptureFile::writeNew(folder, QStringLiteral("b.png"), {});
    ASSERT_TRUE(std::holds_alternative<CaptureFile::Failed>(notEncoded));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/b.png"))) << "nothing reserved for an image that was not encoded";

    // A Desktop that is a file cannot take captures.
    QFile blocker(test::TestHome::path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto blocked = CaptureFile::writeNew(blocker.fileName(), QStringLiteral("c.png"), "png");
    ASSERT_TRUE(std::holds_alternative<CaptureFile::Failed>(blocked));
    EXPECT_TRUE(std::get<CaptureFile::Failed>(blocked).reason.contains(blocker.fileName()));
}

TEST(CaptureFileWrite, EncodesPNGThatDecodesToTheSamePixels)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(1, 1, qRgba(200, 100, 50, 255));
    const QByteArray png = CaptureFile::encodePNG(image);
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_TRUE(CaptureFile::encodePNG(QImage()).isEmpty());
}
