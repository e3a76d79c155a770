#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/BindingsDocument.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using tavrix::ActionRef;
using tavrix::Binding;
using tavrix::BindingsDocument;
using tavrix::BindingStore;
using tavrix::KeyChord;
using tavrix::LauncherModifier;
using tavrix::platform::Preferences;
using tavrix::test::LogCapture;
namespace FeatureID = tavrix::FeatureID;

namespace {

const QStringList migrationFlags{
    "didSeedBuiltinsV2",       "didRemoveLongShortcutV3",      "didSeedRecordV4",
    "didSeedClipboardV5",      "didSeedShortcutsV6",           "didSeedBookmarkV7",
    "didSeedMarkdownV9",       "didSeedAuthenticatorV12",      "didSeedAirdropV13",
    "didMoveSystemMonitorRightV15", "didSeedImageToolsV16",    "didRemoveColorPickerDefaultV10",
    "didSeedWindowArrowsV11",  "didSeedScratchpadV17",         "didSeedDropShelfV18",
    "didSeedGoToFolderV19",    "didSeedAppDockV20",
};

const QStringList defaultLayer{
    "A screenshot 截图",    "S record 录屏",        "L lockScreen 锁屏",         "D showDesktop 回到桌面",
    "H clipboard 剪贴板",   "K shortcuts 快捷键",   "C bookmark 收藏",           "M markdown Markdown",
    "Q authenticator 验证器", "F airdrop 隔空投送", "Left windowLeftHalf 左半屏", "Right windowRightHalf 右半屏",
    "Up windowMaximize 全屏", "Down windowNextDisplay 新桌面",
};

// "token detail label" of each binding, in list order.
QStringList summary(const QList<Binding> &bindings)
{
    QStringList lines;
    for (const Binding &b : bindings)
        lines << b.chord.token + ' ' + b.action.detail() + ' ' + b.label;
    return lines;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

Binding makeBinding(const QString &token, const QString &feature, bool enabled = true)
{
    return {QUuid::createUuid(), KeyChord::optionOnly(token), ActionRef::feature(feature), feature, enabled};
}

class BindingStoreTest : public ::testing::Test {
protected:
    Preferences preferences{Preferences::defaultPath()};
    const QString leftFile = LauncherModifier(LauncherModifier::leftOption).bindingsFile();
    const QString rightFile = LauncherModifier(LauncherModifier::rightOption).bindingsFile();

    void setAllFlags()
    {
        for (const QString &flag : migrationFlags)
            preferences.set(flag, true);
    }

    // A right-layer store (no seeding) over `bindings`.
    std::unique_ptr<BindingStore> storeWith(const QList<Binding> &bindings)
    {
        writeFile(rightFile, BindingsDocument::encode(bindings));
        return std::make_unique<BindingStore>(rightFile, false, preferences);
    }
};

} // namespace

TEST_F(BindingStoreTest, FreshInstallSavesDefaultsThenRunsEveryMigrationInTableOrder)
{
    LogCapture log;
    BindingStore store(leftFile, true, preferences);

    const QStringList expected{
        "A screenshot 截图",          "Q authenticator 验证器",       "F airdrop 隔空投送",
        "L lockScreen 锁屏",          "D showDesktop 回到桌面",       "S record 录屏",
        "H clipboard 剪贴板",         "K shortcuts 快捷键",           "C bookmark 收藏",
        "M markdown Markdown",        "P imageTools 图片处理",        "Left windowLeftHalf 左半屏",
        "Right windowRightHalf 右半屏", "Up windowMaximize 全屏",     "Down windowNextDisplay 新桌面",
        "N scratchpad 便签",          "B dropShelf 暂存架",           ". goToFolder 前往文件夹",
        "` appDock 快捷启动",
    };
    EXPECT_EQ(summary(store.bindings()), expected);
    EXPECT_EQ(BindingsDocument::decode(readFile(leftFile)), store.bindings());
    for (const Binding &b : store.bindings()) {
        EXPECT_EQ(b.chord, KeyChord::optionOnly(b.chord.token));
        EXPECT_TRUE(b.enabled);
    }
    for (const QString &flag : migrationFlags)
        EXPECT_EQ(preferences.boolValue(flag), std::optional<bool>(true)) << flag.toStdString();

    const QStringList binds{
        "binding: bind S → 截长图", "binding: bind L → 锁屏",     "binding: bind D → 回到桌面",
        "binding: bind S → 录屏",   "binding: bind H → 剪贴板",   "binding: bind K → 快捷键",
        "binding: bind C → 收藏",   "binding: bind M → Markdown", "binding: bind P → 图片处理",
        "binding: bind Left → 左半屏", "binding: bind Right → 右半屏", "binding: bind Up → 全屏",
        "binding: bind Down → 新桌面", "binding: bind N → 便签",   "binding: bind B → 暂存架",
        "binding: bind . → 前往文件夹", "binding: bind ` → 快捷启动",
    };
    EXPECT_EQ(log.events(), binds);
    EXPECT_TRUE(log.errors().isEmpty());
}

TEST_F(BindingStoreTest, FlagsSetAndNoFileGivesExactlyTheFourteenDefaults)
{
    setAllFlags();
    LogCapture log;
    BindingStore store(leftFile, true, preferences);
    EXPECT_EQ(summary(store.bindings()), defaultLayer);
    EXPECT_EQ(BindingsDocument::decode(readFile(leftFile)), store.bindings());
    EXPECT_TRUE(log.events().isEmpty());
}

TEST_F(BindingStoreTest, DefaultsHaveFreshIdsOnEveryCall)
{
    const QList<Binding> first = BindingStore::defaults();
    const QList<Binding> second = BindingStore::defaults();
    EXPECT_EQ(summary(first), defaultLayer);
    QSet<QUuid> ids;
    for (const Binding &b : first + second)
        ids.insert(b.id);
    EXPECT_EQ(ids.size(), 28);
}

TEST_F(BindingStoreTest, RightLayerWithoutFileWritesAnEmptyArrayAndNoFlags)
{
    BindingStore store(rightFile, false, preferences);
    EXPECT_TRUE(store.bindings().isEmpty());
    EXPECT_EQ(readFile(rightFile), QByteArray("[]"));
    EXPECT_TRUE(rightFile.endsWith("/bindings-rightOption.json"));
    for (const QString &flag : migrationFlags)
        EXPECT_FALSE(preferences.contains(flag)) << flag.toStdString();
}

TEST_F(BindingStoreTest, AnExistingFileIsUsedAsItIsAndOnlyUnsetMigrationsRun)
{
    setAllFlags();
    preferences.remove("didSeedAppDockV20");
    const QList<Binding> mine{makeBinding("Z", FeatureID::weather), makeBinding("`", FeatureID::calendar, false)};
    writeFile(leftFile, BindingsDocument::encode(mine));

    BindingStore store(leftFile, true, preferences);
    // The disabled binding leaves "`" free: it is replaced by the app dock.
    EXPECT_EQ(summary(store.bindings()), (QStringList{"Z weather weather", "` appDock 快捷启动"}));
    EXPECT_EQ(store.bindings().front(), mine.front());
    EXPECT_EQ(preferences.boolValue("didSeedAppDockV20"), std::optional<bool>(true));
}

TEST_F(BindingStoreTest, ALeftFileHoldingAnEmptyArrayShowsDefaultsAndIsNotSaved)
{
    writeFile(leftFile, "[]");
    LogCapture log;
    BindingStore store(leftFile, true, preferences);
    EXPECT_EQ(summary(store.bindings()), defaultLayer);
    EXPECT_EQ(readFile(leftFile), QByteArray("[]"));
    EXPECT_EQ(log.errors(), QStringList{"binding: bindings.json persisted but unreadable — defaults in-memory, NOT saving"});
    EXPECT_FALSE(preferences.contains("didSeedBuiltinsV2"));

    writeFile(rightFile, "[]");
    BindingStore emptyRight(rightFile, false, preferences);
    EXPECT_TRUE(emptyRight.bindings().isEmpty());
    EXPECT_FALSE(emptyRight.holdsUnreadableFile());
    EXPECT_EQ(log.errors().size(), 1);
}

TEST_F(BindingStoreTest, AnUnreadableFileSurvivesTheNextChangeAsAQuarantinedCopy)
{
    // A folder in the file's place cannot be read, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(leftFile));
    writeFile(leftFile + "/keep.txt", "user data");
    LogCapture log;
    BindingStore store(leftFile, true, preferences);
    EXPECT_EQ(summary(store.bindings()), defaultLayer);
    EXPECT_TRUE(log.errors().contains("binding: bindings.json persisted but unreadable — defaults in-memory, NOT saving"));
    EXPECT_FALSE(preferences.contains("didSeedBuiltinsV2"));
    EXPECT_TRUE(store.holdsUnreadableFile());

    store.bind("Z", ActionRef::openURL("https://example.com"), "Example");
    EXPECT_FALSE(store.holdsUnreadableFile());
    EXPECT_EQ(BindingsDocument::decode(readFile(leftFile)), store.bindings());
    const QStringList quarantined =
        QDir(QFileInfo(leftFile).path()).entryList({"bindings.json.corrupt-*"}, QDir::AllEntries | QDir::Hidden);
    ASSERT_EQ(quarantined.size(), 1);
    const QString aside = QFileInfo(leftFile).path() + '/' + quarantined.front();
    QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(aside + "/keep.txt"), QByteArray("user data"));
}

TEST_F(BindingStoreTest, AnUndecodableFileWithoutBackupIsQuarantinedAndTheLayerStartsAfresh)
{
    setAllFlags();
    writeFile(leftFile, R"({"id": "not a list of bindings"})");
    BindingStore store(leftFile, true, preferences);
    EXPECT_EQ(summary(store.bindings()), defaultLayer);
    EXPECT_EQ(BindingsDocument::decode(readFile(leftFile)), store.bindings());
    EXPECT_EQ(QDir(QFileInfo(leftFile).path()).entryList({"bindings.json.corrupt-*"}).size(), 1);
}

TEST_F(BindingStoreTest, BindingForTokenTakesTheFirstEnabledOneExactly)
{
    const Binding disabled = makeBinding("A", FeatureID::weather, false);
    const Binding first = makeBinding("A", FeatureID::calendar);
    const Binding second = makeBinding("A", FeatureID::toolbox);
    auto store = storeWith({disabled, first, second});
    EXPECT_EQ(store->binding("A"), std::optional<Binding>(first));
    EXPECT_FALSE(store->binding("a").has_value());
    EXPECT_FALSE(store->binding("B").has_value());
}

TEST_F(BindingStoreTest, BindLeavesOneNewBindingAtTheEndAndPublishesTwice)
{
    const Binding disabledA = makeBinding("A", FeatureID::weather, false);
    const Binding b = makeBinding("B", FeatureID::toolbox);
    const Binding enabledA = makeBinding("A", FeatureID::calendar);
    auto store = storeWith({disabledA, b, enabledA});
    QList<QStringList> published;
    QObject::connect(store.get(), &BindingStore::bindingsChanged, [&](const QList<Binding> &list) { published << summary(list); });
    LogCapture log;

    store->bind("A", ActionRef::launchApp("/usr/bin/gnome-calculator"), "Calc");

    ASSERT_EQ(store->bindings().size(), 2);
    EXPECT_EQ(store->bindings().front(), b);
    const Binding &added = store->bindings().back();
    EXPECT_EQ(added.chord, KeyChord::optionOnly("A"));
    EXPECT_EQ(added.action, ActionRef::launchApp("/usr/bin/gnome-calculator"));
    EXPECT_EQ(added.label, QStringLiteral("Calc"));
    EXPECT_TRUE(added.enabled);
    EXPECT_NE(added.id, disabledA.id);
    EXPECT_NE(added.id, enabledA.id);
    EXPECT_EQ(published, (QList<QStringList>{{"B toolbox toolbox"}, {"B toolbox toolbox", "A /usr/bin/gnome-calculator Calc"}}));
    EXPECT_EQ(log.events(), QStringList{"binding: bind A → Calc"});
    EXPECT_EQ(BindingsDocument::decode(readFile(rightFile)), store->bindings());
}

TEST_F(BindingStoreTest, SwapMovesOnlyTokens)
{
    struct Case {
        const char *what;
        QStringList before;
        const char *a;
        const char *b;
        QStringList after;
        int publishes;
        bool saves;
    };
    const Case cases[] = {
        {"both bound", {"A", "B"}, "A", "B", {"B", "A"}, 2, true},
        {"b free", {"A", "C"}, "A", "B", {"B", "C"}, 1, true},
        {"a free", {"A", "C"}, "X", "A", {"A", "C"}, 0, false},
        {"only the first of each token moves", {"A", "B", "A"}, "A", "B", {"B", "A", "A"}, 2, true},
        {"same token", {"A"}, "A", "A", {"A"}, 2, true},
    };
    for (const Case &c : cases) {
        QList<Binding> bindings;
        for (const QString &token : c.before)
            bindings << makeBinding(token, FeatureID::toolbox);
        auto store = storeWith(bindings);
        const QByteArray fileBefore = readFile(rightFile);
        QFile::remove(rightFile + ".bak");
        int publishes = 0;
        QObject::connect(store.get(), &BindingStore::bindingsChanged, [&] { ++publishes; });
        LogCapture log;

        store->swap(c.a, c.b);

        QStringList tokens;
        for (qsizetype i = 0; i < store->bindings().size(); ++i) {
            const Binding &now = store->bindings()[i];
            tokens << now.chord.token;
            EXPECT_EQ(now.id, bindings[i].id) << c.what;
            EXPECT_EQ(now.action, bindings[i].action) << c.what;
        }
        EXPECT_EQ(tokens, c.after) << c.what;
        EXPECT_EQ(publishes, c.publishes) << c.what;
        EXPECT_EQ(QFile::exists(rightFile + ".bak"), c.saves) << c.what;
        EXPECT_EQ(readFile(rightFile) == fileBefore, !c.saves || c.after == c.before) << c.what;
        EXPECT_EQ(log.events(), QStringList{QStringLiteral("binding: swap %1 <-> %2").arg(c.a, c.b)}) << c.what;
    }
}

TEST_F(BindingStoreTest, RemoveOperationsSaveAndPublishAsSpecified)
{
    struct Case {
        const char *what;
        std::function<void(BindingStore &, const QList<Binding> &)> operation;
        QStringList after;
        int publishes;
        bool saves;
        QStringList events;
    };
    const Case cases[] = {
        {"remove token held twice", [](BindingStore &s, auto &) { s.removeBinding("A"); }, {"B"}, 1, true, {"binding: remove A"}},
        {"remove free token", [](BindingStore &s, auto &) { s.removeBinding("Z"); }, {"A", "B", "A"}, 1, true, {"binding: remove Z"}},
        {"remove by id", [](BindingStore &s, auto &b) { s.remove(b[1].id); }, {"A", "A"}, 1, true, {}},
        {"remove unknown id", [](BindingStore &s, auto &) { s.remove(QUuid::createUuid()); }, {"A", "B", "A"}, 1, true, {}},
        {"update", [](BindingStore &s, auto &b) { Binding c = b[2]; c.chord.token = "C"; s.update(c); }, {"A", "B", "C"}, 1, true, {}},
        {"update unknown id", [](BindingStore &s, auto &) { s.update(makeBinding("C", FeatureID::weather)); }, {"A", "B", "A"}, 0, false, {}},
        {"add duplicate token", [](BindingStore &s, auto &) { s.add(makeBinding("B", FeatureID::weather)); }, {"A", "B", "A", "B"}, 1, true, {}},
        {"replace all", [](BindingStore &s, auto &) { s.replaceAll({makeBinding("Up", FeatureID::weather)}); }, {"Up"}, 1, true, {}},
        {"replace all with nothing", [](BindingStore &s, auto &) { s.replaceAll({}); }, {}, 1, true, {}},
    };
    for (const Case &c : cases) {
        const QList<Binding> bindings{makeBinding("A", FeatureID::toolbox), makeBinding("B", FeatureID::toolbox),
                                      makeBinding("A", FeatureID::calendar)};
        auto store = storeWith(bindings);
        QFile::remove(rightFile + ".bak");
        int publishes = 0;
        QObject::connect(store.get(), &BindingStore::bindingsChanged, [&] { ++publishes; });
        LogCapture log;

        c.operation(*store, bindings);

        QStringList tokens;
        for (const Binding &b : store->bindings())
            tokens << b.chord.token;
        EXPECT_EQ(tokens, c.after) << c.what;
        EXPECT_EQ(publishes, c.publishes) << c.what;
        EXPECT_EQ(QFile::exists(rightFile + ".bak"), c.saves) << c.what;
        EXPECT_EQ(BindingsDocument::decode(readFile(rightFile)), store->bindings()) << c.what;
        EXPECT_EQ(log.events(), c.events) << c.what;
    }
}

TEST_F(BindingStoreTest, MigrationsBindIfFreeAndRemoveFeatures)
{
    setAllFlags();
    for (const char *flag : {"didSeedAuthenticatorV12", "didMoveSystemMonitorRightV15", "didSeedImageToolsV16", "didSeedRecordV4"})
        preferences.remove(flag);
    const Binding disabledQ = makeBinding("Q", FeatureID::weather, false);
    const Binding mineP = makeBinding("P", FeatureID::calendar);
    const Binding mineS{QUuid::createUuid(), KeyChord::optionOnly("S"), ActionRef::launchApp("/opt/app"), "App", true};
    const Binding monitor = makeBinding("Y", FeatureID::systemMonitor);
    writeFile(leftFile, BindingsDocument::encode({disabledQ, mineP, mineS, monitor}));

    BindingStore store(leftFile, true, preferences);
    // Q was free (only disabled), P was not; S is overwritten once; the monitor leaves the left layer.
    EXPECT_EQ(summary(store.bindings()), (QStringList{"P calendar calendar", "S record 录屏", "Q authenticator 验证器"}));

    // Once its flag is set, the user's own binding on S sticks.
    store.bind("S", ActionRef::launchApp("/opt/app"), "App");
    BindingStore again(leftFile, true, preferences);
    EXPECT_EQ(again.binding("S")->action, ActionRef::launchApp("/opt/app"));
}

TEST_F(BindingStoreTest, ObserveDeliversTheCurrentListAtOnceThenEveryChangeBeforeItIsSaved)
{
    auto store = storeWith({makeBinding("A", FeatureID::toolbox)});
    QObject context;
    QList<QStringList> seen;
    QList<QByteArray> fileWhenSeen;
    store->observe(&context, [&](const QList<Binding> &list) {
        seen << summary(list);
        fileWhenSeen << readFile(rightFile);
    });
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.front(), QStringList{"A toolbox toolbox"});

    const QByteArray before = readFile(rightFile);
    store->removeBinding("A");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.back().isEmpty());
    EXPECT_EQ(fileWhenSeen.back(), before);
    EXPECT_EQ(readFile(rightFile), QByteArray("[]"));
}

TEST_F(BindingStoreTest, AFailedSaveKeepsTheListAndIsWrittenByARetryOrTheNextChange)
{
    const QString folder = tavrix::test::TestHome::path() + "/blocker";
    const QString blocked = folder + "/bindings-rightOption.json";
    writeFile(folder, "a file where a folder should be");
    BindingStore store(blocked, false, preferences);
    EXPECT_TRUE(store.saveState().failing()) << "the first start's write of the empty layer";
    QSignalSpy failed(&store.saveState(), &tavrix::platform::SaveState::failed);
    store.bind("A", ActionRef::feature(FeatureID::toolbox), "Toolbox");
    store.bind("C", ActionRef::feature(FeatureID::clipboard), "Clipboard");
    EXPECT_EQ(summary(store.bindings()), (QStringList{"A toolbox Toolbox", "C clipboard Clipboard"}));
    EXPECT_EQ(failed.count(), 0) << "said once, at the first failure";
    EXPECT_EQ(store.saveState().name(), "bindings-rightOption.json");
    EXPECT_TRUE(store.saveState().reason().contains("Not a directory")) << store.saveState().reason().toStdString();

    QFile::remove(folder);
    QDir().mkpath(folder);
    store.saveState().writeAgain();
    EXPECT_FALSE(store.saveState().failing());
    EXPECT_EQ(BindingsDocument::decode(readFile(blocked)), store.bindings()) << "a retry writes the list as it stands";
    QFile::remove(blocked);
    QDir().rmdir(folder);
    writeFile(folder, "a file where a folder should be");
    store.bind("B", ActionRef::feature(FeatureID::weather), "Weather");
    QFile::remove(folder);
    QDir().mkpath(folder);
    store.bind("D", ActionRef::feature(FeatureID::airdrop), "AirDrop");
    EXPECT_EQ(BindingsDocument::decode(readFile(blocked)), store.bindings());
}

namespace {

// The user's own list, as it might stand after a few changes in the launcher.
QList<Binding> customisedLayer()
{
    return {
        makeBinding("A", FeatureID::screenshot),
        {QUuid::createUuid(), KeyChord::optionOnly("S"), ActionRef::launchApp("/usr/share/applications/gimp.desktop"), "GIMP", true},
        {QUuid::createUuid(), KeyChord::optionOnly("G"), ActionRef::openURL("https://example.org/mail"), "Mail", true},
        {QUuid::createUuid(), KeyChord::optionOnly("D"), ActionRef::openFolder("/srv/projects"), "Projects", true},
        {QUuid::createUuid(), KeyChord::optionOnly("Q"), ActionRef::openFile("/srv/notes.txt"), "Notes", true},
        {QUuid::createUuid(), KeyChord::optionOnly("Left"), ActionRef::launchApp("/opt/term.desktop"), "Term", true},
    };
}

QStringList quarantinedCopies(const QString &path)
{
    return QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + ".corrupt-*"}, QDir::Files);
}

} // namespace

TEST_F(BindingStoreTest, ADamagedFileIsUnreadableDataAndTheLayerLoadsFromItsBackup)
{
    const QList<Binding> mine = customisedLayer();
    const QByteArray good = BindingsDocument::encode(mine);
    auto withMember = [&](const QByteArray &member) {
        QByteArray bytes = good;
        return bytes.replace("{\n    \"action\"", "{\n    " + member + ",\n    \"action\"");
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        bool loadsAsItIs;
    };
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const Case cases[] = {
        {"number overflow in a used member", QByteArray(good).replace("\"enabled\" : true", "\"enabled\" : 1e400"), false},
        {"number overflow in an unknown member", withMember("\"extra\" : 1e400"), false},
        {"negative number overflow", withMember("\"extra\" : -1e400"), false},
        {"integer beyond the range of a double", withMember("\"extra\" : 1" + QByteArray(400, '0')), false},
        {"integer beyond 64 bits but within a double", withMember("\"extra\" : 123456789012345678901234567890"), true},
        {"deep nesting", deep, false},
        {"deep nesting in an unknown member", withMember("\"extra\" : " + deep), false},
        {"invalid UTF-8 in a label", QByteArray(good).replace("\"GIMP\"", "\"GI\xff\xfeMP\""), false},
        {"a byte order mark", "\xEF\xBB\xBF" + good, true},
        {"an empty file", "", false},
    };
    const QList<Binding> backup{makeBinding("Z", FeatureID::weather)};
    for (const Case &c : cases) {
        QDir(QFileInfo(leftFile).path()).removeRecursively();
        setAllFlags();
        writeFile(leftFile, c.bytes);
        writeFile(leftFile + ".bak", BindingsDocument::encode(backup));
        LogCapture log;

        BindingStore store(leftFile, true, preferences);

        EXPECT_EQ(store.bindings(), c.loadsAsItIs ? mine : backup) << c.what;
        if (c.loadsAsItIs) {
            EXPECT_TRUE(log.errors().isEmpty()) << c.what;
            EXPECT_TRUE(quarantinedCopies(leftFile).isEmpty()) << c.what;
            continue;
        }
        const QStringList aside = quarantinedCopies(leftFile);
        ASSERT_EQ(aside.size(), 1) << c.what;
        EXPECT_EQ(readFile(QFileInfo(leftFile).path() + '/' + aside.front()), c.bytes) << c.what;
        EXPECT_EQ(log.errors(), (QStringList{"store: undecodable bindings.json → quarantined " + aside.front(),
                                             "store: recovered bindings.json from .bak"})) << c.what;
        EXPECT_EQ(BindingsDocument::decode(readFile(leftFile)), backup) << c.what;
    }
}

TEST_F(BindingStoreTest, ADamagedFileWithADamagedBackupGivesTheDefaults)
{
    setAllFlags();
    writeFile(leftFile, "[1e400]");
    writeFile(leftFile + ".bak", "[-1e400]");
    BindingStore store(leftFile, true, preferences);
    EXPECT_EQ(summary(store.bindings()), defaultLayer);
    EXPECT_EQ(quarantinedCopies(leftFile).size(), 1);
    EXPECT_EQ(quarantinedCopies(leftFile + ".bak").size(), 1);
    EXPECT_EQ(BindingsDocument::decode(readFile(leftFile)), store.bindings());
}

TEST_F(BindingStoreTest, LostPreferencesNeverCostTheUserTheirKeysOrTheirBackup)
{
    // The user's list was saved twice: the backup holds the version before the last change.
    const QList<Binding> mine = customisedLayer();
    const QList<Binding> before = mine.mid(0, 3);
    writeFile(leftFile, BindingsDocument::encode(before));
    BindingStore({leftFile, false, preferences}).replaceAll(mine);
    const QByteArray document = readFile(leftFile);
    const QByteArray backup = readFile(leftFile + ".bak");
    ASSERT_EQ(BindingsDocument::decode(backup), before);

    const QString prefs = Preferences::defaultPath();
    struct Case {
        const char *what;
        std::optional<QByteArray> bytes; // nothing: the file is deleted
    };
    const Case cases[] = {
        {"deleted", std::nullopt},
        {"empty", QByteArray()},
        {"truncated", QByteArray(R"({"didSeedBuiltinsV2" : {"type" : "bo)")},
        {"invalid UTF-8", QByteArray("{\"panelTheme\" : {\"type\" : \"string\", \"value\" : \"\xff\"}}")},
        {"a number overflow", QByteArray(R"({"panelScale" : {"type" : "double", "value" : 1e400}})")},
        {"not an object", QByteArray("[]")},
        {"another program's settings", QByteArray(R"({"theme" : "dark"})")},
    };
    for (const Case &c : cases) {
        QFile::remove(prefs);
        if (c.bytes)
            writeFile(prefs, *c.bytes);
        Preferences lost(prefs);
        LogCapture log;

        BindingStore store(leftFile, true, lost);

        EXPECT_EQ(store.bindings(), mine) << c.what;
        EXPECT_EQ(readFile(leftFile), document) << c.what;
        EXPECT_EQ(readFile(leftFile + ".bak"), backup) << c.what;
        EXPECT_EQ(log.errors(), QStringList{"binding: left-layer migrations skipped: bindings.json exists but the "
                                            "migration flags are gone (the preferences were lost or reset), so they "
                                            "would replace keys the user has set"}) << c.what;
        EXPECT_TRUE(store.lostMigrationFlags()) << c.what;
        EXPECT_TRUE(log.events().isEmpty()) << c.what;
        for (const QString &flag : migrationFlags)
            EXPECT_EQ(lost.boolValue(flag), std::optional<bool>(true)) << c.what << ' ' << flag.toStdString();
    }
}

TEST_F(BindingStoreTest, ARunOfMigrationsIsOneChangeSavedOnceAndNamesEveryKeyItReplaces)
{
    setAllFlags();
    for (const char *flag : {"didSeedRecordV4", "didSeedWindowArrowsV11", "didSeedScratchpadV17"})
        preferences.remove(flag);
    const QList<Binding> mine = customisedLayer();
    writeFile(leftFile, BindingsDocument::encode(mine));
    const QByteArray document = readFile(leftFile);
    LogCapture log;

    BindingStore store(leftFile, true, preferences);

    // One write: the backup is the user's document, not a step of the migrations.
    EXPECT_EQ(readFile(leftFile + ".bak"), document);
    EXPECT_EQ(BindingsDocument::decode(readFile(leftFile)), store.bindings());
    EXPECT_EQ(summary(store.bindings()),
              (QStringList{"A screenshot screenshot", "G https://example.org/mail Mail", "D /srv/projects Projects",
                           "Q /srv/notes.txt Notes", "S record 录屏", "Left windowLeftHalf 左半屏",
                           "Right windowRightHalf 右半屏", "Up windowMaximize 全屏", "Down windowNextDisplay 新桌面",
                           "N scratchpad 便签"}));
    EXPECT_EQ(log.events(), (QStringList{"binding: didSeedRecordV4 replaced the binding on S (GIMP)",
                                         "binding: bind S → 录屏",
                                         "binding: didSeedWindowArrowsV11 replaced the binding on Left (Term)",
                                         "binding: bind Left → 左半屏", "binding: bind Right → 右半屏",
                                         "binding: bind Up → 全屏", "binding: bind Down → 新桌面",
                                         "binding: bind N → 便签"}));
}

TEST_F(BindingStoreTest, TextDroppedFromAnotherApplicationIsNeverLogged)
{
    auto store = storeWith({makeBinding("A", FeatureID::toolbox)});
    LogCapture log;
    store->swap("correct horse battery staple", "A");
    store->swap("A", "`");
    EXPECT_EQ(log.events(), (QStringList{"binding: swap <not a key> <-> A", "binding: swap A <-> `"}));
    EXPECT_EQ(summary(store->bindings()), QStringList{"` toolbox toolbox"});
}

// A binding this version cannot read costs only itself: the others load, it is set aside in a
// file beside the layer and named in the log, and every later write keeps it in the layer.
TEST_F(BindingStoreTest, ABindingThatDoesNotDecodeIsSetAsideAndEveryWriteKeepsIt)
{
    setAllFlags();
    const QList<Binding> mine{makeBinding("Z", FeatureID::weather), makeBinding("X", FeatureID::calendar)};
    nlohmann::json layer = nlohmann::json::parse(BindingsDocument::encode(mine).toStdString());
    nlohmann::json unreadable = layer[1];
    unreadable.erase("enabled");
    unreadable["chord"]["token"] = "Y";
    layer.insert(layer.begin() + 1, unreadable);
    writeFile(leftFile, QByteArray::fromStdString(layer.dump()));
    LogCapture log;

    BindingStore store(leftFile, true, preferences);

    EXPECT_EQ(store.bindings(), mine);
    EXPECT_EQ(store.setAside().count, 1);
    EXPECT_EQ(store.setAside().keptIn, "bindings.json.set-aside");
    EXPECT_TRUE(quarantinedCopies(leftFile).isEmpty()) << "the file as a whole is sound";
    const QString aside = leftFile + ".set-aside";
    EXPECT_EQ(QFile::permissions(aside), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(nlohmann::json::parse(readFile(aside).toStdString()), nlohmann::json::array({unreadable}));
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors().front().startsWith("binding: bindings.json: 1 record(s) set aside")) << log.errors().front().toStdString();
    EXPECT_TRUE(log.errors().front().contains("[1]")) << "the log names its place";

    store.bind("Q", ActionRef::feature(FeatureID::markdown), "Markdown");
    tavrix::UnreadRecords unread;
    const QList<Binding> written = BindingsDocument::decode(readFile(leftFile), &unread);
    EXPECT_EQ(written, store.bindings());
    EXPECT_EQ(unread.records(), std::vector<nlohmann::json>{unreadable}) << "a write drops nothing it could not read";
    EXPECT_EQ(BindingStore(leftFile, true, preferences).setAside().count, 1);
}

// A layer whose every binding is unreadable starts afresh from the defaults, and what it held
// is written after them, not lost.
TEST_F(BindingStoreTest, ALayerOfOnlyUnreadableBindingsGetsTheDefaultsAndKeepsThem)
{
    setAllFlags();
    writeFile(leftFile, R"([{"id": "not a binding"}])");
    BindingStore store(leftFile, true, preferences);
    EXPECT_EQ(summary(store.bindings()), defaultLayer);
    EXPECT_EQ(store.setAside().count, 1);
    tavrix::UnreadRecords unread;
    EXPECT_EQ(BindingsDocument::decode(readFile(leftFile), &unread), store.bindings());
    EXPECT_EQ(unread.records(), std::vector<nlohmann::json>{nlohmann::json::parse(R"({"id": "not a binding"})")});
    EXPECT_TRUE(quarantinedCopies(leftFile).isEmpty());
}
