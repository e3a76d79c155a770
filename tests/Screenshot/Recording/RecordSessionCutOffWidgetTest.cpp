#include "DAVev/Core/L10n.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "Platform/Files/Places.h"
#include "tests/Screenshot/Recording/SessionRig.h"
#include "tests/Support/FakeMovieAssets.h"
#include "tests/Support/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavrix;

// A take a killed run left under its temporary name is read at the next start: one that plays
// goes to the Desktop under a saved name and is said; one without its index is said to be lost
// and removed. Takes kept at quit are not the recovery's to read.
TEST(RecordSessionCutOff, APlayableTakeGoesToTheDesktopAndAnUnplayableOneIsSaidLostAndRemoved)
{
    test::SessionRig rig;
    const QString folder = RecordSession::temporaryFolder();
    const QString desktop = platform::Places::desktop();
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(desktop));
    const QString playable = folder + "/tavrix_rec_20260303_140509.mov";
    const QString cutOff = folder + "/tavrix_rec_20260303_150000.mp4";
    const QString keptAtQuit = folder + "/tavrix_2026-03-03_16.00.00.mov";
    for (const QString &path : {playable, cutOff, keptAtQuit}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mdat");
    }
    test::FakeMovieAssets assets;
    assets.script(cutOff, platform::MediaError{QStringLiteral("moov atom not found")});

    rig.s().recoverCutOffTakes(assets);
    rig.scheduler.runPending();

    EXPECT_EQ(assets.loaded, (QStringList{playable, cutOff}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(keptAtQuit).fileName()});
    const QStringList placed = QDir(desktop).entryList(QDir::Files);
    ASSERT_EQ(placed.size(), 1);
    EXPECT_TRUE(placed.front().startsWith("tavrix_20") && placed.front().endsWith(".mov")) << placed.front().toStdString();
    EXPECT_EQ(rig.toasts.size(), 2);
    EXPECT_TRUE(rig.toasts.contains(L(QStringLiteral("record.cutOff.lost"))));
    EXPECT_TRUE(rig.toasts.contains(L(QStringLiteral("record.cutOff.recovered"), placed.front())));
    EXPECT_EQ(rig.log.errors().filter("moov atom not found").size(), 1) << "the log says why it was lost";
}
