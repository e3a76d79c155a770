#pragma once

#include "DAVev/Core/AppPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tavrix::test {

// A file where the data folder (or `folder`) should be while it lives: no store can write until
// it goes. Paths taken before stay valid; the folder and everything in it comes back afterwards.
class BlockedDataFolder {
public:
    explicit BlockedDataFolder(QString folder = AppPaths::supportDirectory()) : m_folder(std::move(folder))
    {
        EXPECT_TRUE(QDir().rename(m_folder, m_folder + QStringLiteral(".away")));
        QFile obstacle(m_folder);
        EXPECT_TRUE(obstacle.open(QIODevice::WriteOnly));
    }
    ~BlockedDataFolder()
    {
        QFile::remove(m_folder);
        EXPECT_TRUE(QDir().rename(m_folder + QStringLiteral(".away"), m_folder));
    }
    BlockedDataFolder(const BlockedDataFolder &) = delete;
    BlockedDataFolder &operator=(const BlockedDataFolder &) = delete;

private:
    QString m_folder;
};

} // namespace tavrix::test
