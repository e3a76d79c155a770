#pragma once

#include "DAVev/Markdown/MarkdownModel.h"
#include "tests/Markdown/MarkdownOpenNow.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeFolderWatcher.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace tavrix::test {

// A model on virtual time with a fake folder watch, documents in a temporary home.
class MarkdownFixture : public ::testing::Test {
protected:
    MarkdownFixture() : preferences(TestHome::path() + QStringLiteral("/preferences.json"))
    {
        auto fake = std::make_unique<FakeFolderWatcher>();
        watcher = fake.get();
        model = std::make_unique<MarkdownModel>(scheduler, preferences, std::move(fake), platform::SerialQueue::Mode::synchronous);
    }

    // A folder of the temporary home, made when missing, as the system names it (links resolved).
    static QString folder(const QString &name = QStringLiteral("docs"))
    {
        const QString path = TestHome::path() + u'/' + name;
        QDir().mkpath(path);
        return QFileInfo(path).canonicalFilePath();
    }
    static QString document(const QString &name = QStringLiteral("notes.md")) { return folder() + u'/' + name; }

    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }
    // Another program's save: a temporary file renamed onto the document.
    static void saveElsewhere(const QString &path, const QByteArray &bytes)
    {
        const QString temporary = QFileInfo(path).absolutePath() + QStringLiteral("/.other-program.tmp");
        put(temporary, bytes);
        ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    }
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static ino_t inode(const QString &path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    }

    // A document opened from `bytes` and left quiet until nothing is pending.
    void open(const QString &path, const QByteArray &bytes)
    {
        put(path, bytes);
        ASSERT_TRUE(opened(path));
        scheduler.advance(2);
    }
    bool opened(const QString &path) { return openNow(*model, scheduler, path); }

    ManualScheduler scheduler;
    platform::Preferences preferences;
    FakeFolderWatcher *watcher = nullptr;
    std::unique_ptr<MarkdownModel> model;
    LogCapture log;
};

} // namespace tavrix::test
