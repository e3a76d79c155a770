#include "Platform/Files/RegularFile.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tavrix::platform::RegularFile;
using Kind = RegularFile::Refusal::Kind;

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Whatever sits at the path, the read returns at once: only a regular file is opened to be read.
TEST(RegularFile, ReadsOnlyARegularFileWithinTheLimitAndSaysWhatElseItFound)
{
    const QString home = tavrix::test::TestHome::path();
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        std::optional<Kind> refusal; // nothing: read
        QString detail;
    };
    const Case cases[] = {
        {"file", [](const QString &path) { writeFile(path, "12345678"); }, std::nullopt, {}},
        {"large", [](const QString &path) { writeFile(path, "123456789"); }, Kind::tooLarge, "9 bytes"},
        {"missing", [](const QString &) {}, Kind::missing, {}},
        {"inside-a-file/doc", [&](const QString &) { writeFile(home + "/inside-a-file", "x"); }, Kind::missing, {}},
        {"folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }, Kind::folder, "a folder"},
        {"fifo", [](const QString &path) { ASSERT_EQ(::mkfifo(native(path).constData(), 0600), 0); }, Kind::notRegular, "a FIFO"},
        {"link",
         [&](const QString &path) {
             writeFile(home + "/target", "1");
             ASSERT_EQ(::symlink(native(home + "/target").constData(), native(path).constData()), 0);
         },
         Kind::notRegular, "a link"},
        {"socket",
         [](const QString &path) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             qstrncpy(address.sun_path, native(path).constData(), sizeof address.sun_path);
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
             ::close(fd);
         },
         Kind::notRegular, "a socket"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home + "/" + c.name;
        c.make(path);
        const auto read = RegularFile::read(path, 8);
        if (!c.refusal) {
            ASSERT_TRUE(std::holds_alternative<QByteArray>(read));
            EXPECT_EQ(std::get<QByteArray>(read), QByteArray("12345678"));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<RegularFile::Refusal>(read));
        EXPECT_EQ(std::get<RegularFile::Refusal>(read).kind, *c.refusal);
        EXPECT_EQ(std::get<RegularFile::Refusal>(read).detail, c.detail);
    }
}
