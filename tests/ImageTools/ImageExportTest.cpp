#include "DAVev/ImageTools/ImageToolsLogic.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrix;

namespace {

QString exportFolder()
{
    const QString folder = QDir(test::TestHome::path()).filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    return folder;
}

QString exported(const QString &baseName, ImgFormat format, const std::optional<QString> &suffix, const QString &folder)
{
    return QFileInfo(ImageTools::exportImage("bytes", baseName, format, suffix, folder).value_or(QString())).fileName();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the process umask for one test.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

} // namespace

TEST(ImageExport, NamesNeverCollide)
{
    const QString folder = exportFolder();
    struct Case {
        const char *base;
        ImgFormat format;
        std::optional<QString> suffix;
        const char *expected;
    };
    const std::vector<Case> cases{
        {"photo.HEIC", ImgFormat::jpeg, std::nullopt, "photo.jpg"},
        {"photo.HEIC", ImgFormat::jpeg, std::nullopt, "photo-1.jpg"},
        {"photo.jpg", ImgFormat::jpeg, std::nullopt, "photo-2.jpg"},
        {"photo.png", ImgFormat::png, QStringLiteral("1200"), "photo-1200.png"},
        {"photo.png", ImgFormat::png, QStringLiteral("1200"), "photo-1200-1.png"},
        {"scan", ImgFormat::png, std::nullopt, "scan.png"},
        {"a.b.png", ImgFormat::jpeg, std::nullopt, "a.b.jpg"},
        {".jpg", ImgFormat::heic, std::nullopt, ".jpg.heic"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exported(QString::fromUtf8(c.base), c.format, c.suffix, folder), QString::fromUtf8(c.expected)) << c.base;
}

TEST(ImageExport, NothingAtTheNameIsReplacedOrFollowed)
{
    const QString folder = exportFolder();
    const QString existing = folder + QStringLiteral("/photo.jpg");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("original");
    }
    const QDateTime mtime = QFileInfo(existing).lastModified();
    EXPECT_EQ(exported(QStringLiteral("photo.jpg"), ImgFormat::jpeg, std::nullopt, folder), QStringLiteral("photo-1.jpg"));
    EXPECT_EQ(contentOf(existing), QByteArray("original"));
    EXPECT_EQ(QFileInfo(existing).lastModified(), mtime);

    const QString target = folder + QStringLiteral("/elsewhere.jpg");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder + QStringLiteral("/link.jpg")).constData()), 0);
    EXPECT_EQ(exported(QStringLiteral("link.jpg"), ImgFormat::jpeg, std::nullopt, folder), QStringLiteral("link-1.jpg"));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(contentOf(folder + QStringLiteral("/link-1.jpg")), QByteArray("bytes"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Hidden | QDir::Files | QDir::System).size(), 4); // no temporary left
}

TEST(ImageExport, FilesAndNewFoldersAreOwnerOnlyWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        ScopedUmask umask(mask);
        const auto path = ImageTools::exportToDownloads("bytes", QStringLiteral("photo.png"), ImgFormat::png, std::nullopt);
        ASSERT_TRUE(path);
        EXPECT_EQ(test::modeOf(*path), 0600u) << "umask " << mask;
        const auto batch = ImageTools::makeBatchDir(QStringLiteral("Holiday %1").arg(mask));
        ASSERT_TRUE(batch);
        EXPECT_EQ(test::modeOf(*batch), 0700u) << "umask " << mask;
        const auto inBatch = ImageTools::exportImage("bytes", QStringLiteral("photo.png"), ImgFormat::png, std::nullopt, *batch);
        ASSERT_TRUE(inBatch);
        EXPECT_EQ(test::modeOf(*inBatch), 0600u) << "umask " << mask;
    }
}

TEST(ImageExport, AFolderThatIsAFileGivesOneLogLine)
{
    const QString notFolder = QDir(test::TestHome::path()).filePath(QStringLiteral("plain"));
    {
        QFile file(notFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    test::LogCapture log;
    EXPECT_FALSE(ImageTools::exportImage("bytes", QStringLiteral("photo.jpg"), ImgFormat::jpeg, std::nullopt, notFolder));
    const QStringList lines = log.lines(Log::Level::error);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("imgtools: export: "))) << lines.first().toStdString();
}

TEST(ImageExport, BatchFolders)
{
    const double at = double(QDateTime(QDate(2024, 5, 12), QTime(14, 30, 5)).toSecsSinceEpoch());
    EXPECT_EQ(ImageTools::batchFolderName(QStringLiteral("Holiday 2024/05"), at), QStringLiteral("Holiday 2024_05-20240512-143005"));

    const auto first = ImageTools::makeBatchDir(QStringLiteral("a/b"));
    ASSERT_TRUE(first);
    EXPECT_EQ(QFileInfo(*first).dir().absolutePath(), QDir(ImageTools::downloadsDir()).absolutePath());
    EXPECT_TRUE(QFileInfo(*first).fileName().startsWith(QStringLiteral("a_b-")));

    const QString blocked = QDir(ImageTools::downloadsDir()).filePath(ImageTools::batchFolderName(QStringLiteral("x"), double(QDateTime::currentSecsSinceEpoch())));
    QDir().mkpath(ImageTools::downloadsDir());
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    test::LogCapture log;
    // The second may fall into the next second: then the file blocks nothing, and the folder is made.
    const auto refused = ImageTools::makeBatchDir(QStringLiteral("x"));
    if (!refused)
        EXPECT_TRUE(log.lines(Log::Level::error).value(0).startsWith(QStringLiteral("imgtools: makeBatchDir: ")));
    else
        EXPECT_TRUE(QFileInfo(*refused).isDir());
}
