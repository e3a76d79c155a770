#include "DAVev/Screenshot/CaptureFile.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>

using namespace tavrix;
using platform::FileQuarantine;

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

// What the folder looked like at each move into it, and how each move ends: as the system
// does it, refused with `refusal`, or refused when it would cross from another folder (what
// a move from another file system meets).
struct Moves {
    struct Seen {
        QString from;
        QString to;
        QStringList visible;
        unsigned mode;
        QByteArray content;
    };
    enum class Answer { system, refuse, refuseAcrossFolders };
    static inline Answer answer = Answer::system;
    static inline int refusal = EIO;
    static inline std::vector<Seen> seen;

    static int renameNoReplace(const char *from, const char *to)
    {
        const QString source = QFile::decodeName(from);
        const QString target = QFile::decodeName(to);
        const QFileInfo place(target);
        seen.push_back({source, target, place.dir().entryList(QDir::Files), test::modeOf(source), contentOf(source)});
        const bool across = QFileInfo(source).absolutePath() != place.absolutePath();
        if (answer == Answer::refuse || (answer == Answer::refuseAcrossFolders && across)) {
            errno = answer == Answer::refuse ? refusal : EXDEV;
            return -1;
        }
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    }
};

// Routes every no-replace move through `Moves` while it lives.
class WatchedMoves {
public:
    explicit WatchedMoves(Moves::Answer answer)
        : m_previous(FileQuarantine::replaceCalls({Moves::renameNoReplace, FileQuarantine::systemCalls().link}))
    {
        Moves::answer = answer;
        Moves::seen.clear();
    }
    ~WatchedMoves() { FileQuarantine::restore(m_previous); }
    WatchedMoves(const WatchedMoves &) = delete;
    WatchedMoves &operator=(const WatchedMoves &) = delete;

private:
    FileQuarantine::Calls m_previous;
};

// A private file, as every writer of captures makes them.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner)) << path.toStdString();
    file.write(content);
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

TEST(CaptureFileWrite, APictureAppearsOnlyWholeAfterAHiddenPrivatePartialFile)
{
    const QString desktop = test::TestHome::path() + QStringLiteral("/Desktop");
    const QString name = QStringLiteral("tavrix_2026-12-10_03.59.07.png");
    ASSERT_FALSE(platform::AtomicFile::ensureFolder(desktop));
    ASSERT_NO_FATAL_FAILURE(writeFile(desktop + QLatin1Char('/') + name, "earlier"));
    const QByteArray png = "\x89PNG the whole picture";
    WatchedMoves moves(Moves::Answer::system);
    const QString path = writtenPath(CaptureFile::writeNew(desktop, name, png));

    EXPECT_EQ(path, desktop + QStringLiteral("/tavrix_2026-12-10_03.59.07 (2).png"));
    ASSERT_EQ(Moves::seen.size(), 2u) << "the taken name, then the next one";
    for (const Moves::Seen &move : Moves::seen) {
        EXPECT_TRUE(QFileInfo(move.from).fileName().startsWith(QLatin1Char('.'))) << move.from.toStdString();
        EXPECT_EQ(QFileInfo(move.from).absolutePath(), desktop) << "the partial file is beside its place";
        EXPECT_EQ(move.mode, 0600u);
        EXPECT_EQ(move.content, png) << "moved only once written whole";
        EXPECT_EQ(move.visible, QStringList{name}) << "nothing of the new capture shows before it is whole";
    }
    EXPECT_EQ(contentOf(desktop + QLatin1Char('/') + name), QByteArray("earlier"));
    EXPECT_EQ(contentOf(path), png);
    EXPECT_EQ(test::modeOf(path), 0600u);
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no partial file left behind";
}

TEST(CaptureFileWrite, APictureThatCannotBePutInPlaceLeavesNothing)
{
    const QString desktop = test::TestHome::path() + QStringLiteral("/Desktop");
    for (const int refusal : {EIO, ENOSPC}) {
        Moves::refusal = refusal;
        WatchedMoves moves(Moves::Answer::refuse);
        const auto result = CaptureFile::writeNew(desktop, QStringLiteral("tavrix_a.png"), "png");
        ASSERT_TRUE(std::holds_alternative<CaptureFile::Failed>(result));
        const QString reason = std::get<CaptureFile::Failed>(result).reason;
        EXPECT_TRUE(reason.contains(QStringLiteral("tavrix_a.png")) && reason.contains(desktop)) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(refusal)))) << reason.toStdString();
        EXPECT_FALSE(Moves::seen.empty());
        EXPECT_TRUE(QDir(desktop).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no empty or partial file stays";
    }
}

TEST(CaptureFilePlace, AFinishedFileTakesTheFirstFreeNameFromThisOrAnotherFileSystem)
{
    struct Case {
        const char *name;
        Moves::Answer answer;
    };
    for (const Case &c : {Case{"same file system", Moves::Answer::system}, Case{"another file system", Moves::Answer::refuseAcrossFolders}}) {
        SCOPED_TRACE(c.name);
        const QString root = test::TestHome::path() + QLatin1Char('/') + QString::fromLatin1(c.name);
        const QString source = root + QStringLiteral("/recordings/take.mp4");
        const QString desktop = root + QStringLiteral("/Desktop");
        ASSERT_FALSE(platform::AtomicFile::ensureFolder(root + QStringLiteral("/recordings")));
        ASSERT_FALSE(platform::AtomicFile::ensureFolder(desktop));
        ASSERT_NO_FATAL_FAILURE(writeFile(source, "movie"));
        ASSERT_NO_FATAL_FAILURE(writeFile(desktop + QStringLiteral("/tavrix.mp4"), "earlier"));
        WatchedMoves moves(c.answer);
        const QString placed = writtenPath(CaptureFile::placeNew(source, desktop, QStringLiteral("tavrix.mp4")));
        EXPECT_EQ(placed, desktop + QStringLiteral("/tavrix (2).mp4"));
        EXPECT_EQ(contentOf(placed), QByteArray("movie"));
        EXPECT_EQ(test::modeOf(placed), 0600u);
        EXPECT_EQ(contentOf(desktop + QStringLiteral("/tavrix.mp4")), QByteArray("earlier"));
        EXPECT_FALSE(QFile::exists(source)) << "the source is gone once its file is in place";
        EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no partial file left behind";
        for (const Moves::Seen &move : Moves::seen)
            EXPECT_EQ(move.visible, QStringList{QStringLiteral("tavrix.mp4")}) << move.from.toStdString();
    }

    // A source that cannot be read stays a failure that names it, and nothing is placed.
    const QString desktop = test::TestHome::path() + QStringLiteral("/Desktop");
    WatchedMoves moves(Moves::Answer::refuseAcrossFolders);
    const QString missing = test::TestHome::path() + QStringLiteral("/gone/take.mp4");
    const auto result = CaptureFile::placeNew(missing, desktop, QStringLiteral("tavrix.mp4"));
    ASSERT_TRUE(std::holds_alternative<CaptureFile::Failed>(result));
    EXPECT_TRUE(std::get<CaptureFile::Failed>(result).reason.contains(missing));
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
