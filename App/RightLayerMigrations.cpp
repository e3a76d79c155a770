#include "App/RightLayerMigrations.h"

#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/Log.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/SaveBatch.h"

#include <QFileInfo>

namespace tavrix {

namespace {

enum class Layer { left, right };

struct Seed {
    QString flag;
    Layer layer;
    QString token;
    QString featureId;
    QString label;
};

const QString hiddenFilesFlag = QStringLiteral("didMoveHiddenFilesLeftV1");

const QList<Seed> &seeds()
{
    static const QList<Seed> table{
        {QStringLiteral("didSeedRightCalendarV1"), Layer::right, "C", FeatureID::calendar, QStringLiteral("日历")},
        {QStringLiteral("didSeedRightWeatherV1"), Layer::right, "W", FeatureID::weather, QStringLiteral("天气")},
        {QStringLiteral("didSeedRightSystemMonitorV1"), Layer::right, "I", FeatureID::systemMonitor,
         QStringLiteral("系统监控")},
        {hiddenFilesFlag, Layer::left, ",", FeatureID::showHiddenFiles, QStringLiteral("显示隐藏文件")},
        {QStringLiteral("didSeedRightToolboxV1"), Layer::right, "T", FeatureID::toolbox, QStringLiteral("工具箱")},
        {QStringLiteral("didSeedRightFolderDockV1"), Layer::right, "`", FeatureID::folderDock, QStringLiteral("快捷文件夹")},
    };
    return table;
}

bool isHiddenFilesAction(const Binding &binding)
{
    return binding.action == ActionRef::feature(FeatureID::showHiddenFiles);
}

void dropHiddenFiles(BindingStore &right)
{
    QList<Binding> kept = right.bindings();
    kept.removeIf(isHiddenFilesAction);
    right.replaceAll(kept);
}

// Nothing when every store the seed touches can be written, else the one that cannot.
const BindingStore *unreadable(const Seed &seed, const BindingStore &left, const BindingStore &right)
{
    if (right.holdsUnreadableFile() && (seed.layer == Layer::right || seed.flag == hiddenFilesFlag))
        return &right;
    if (left.holdsUnreadableFile() && seed.layer == Layer::left)
        return &left;
    return nullptr;
}

} // namespace

void RightLayerMigrations::run(BindingStore &left, BindingStore &right, platform::Preferences &defaults)
{
    platform::SaveBatch batch;
    QStringList flags;
    for (const Seed &seed : seeds())
        flags << seed.flag;
    if (right.keepsBindingsOfLostFlags(flags, QStringLiteral("right-layer migrations"), left.lostMigrationFlags()))
        return;
    for (const Seed &seed : seeds()) {
        if (defaults.boolOr(seed.flag, false))
            continue;
        if (const BindingStore *blocked = unreadable(seed, left, right)) {
            Log::error(QStringLiteral("binding"), seed.flag + QStringLiteral(" postponed: ")
                                                      + QFileInfo(blocked->fileURL()).fileName()
                                                      + QStringLiteral(" could not be read"));
            continue;
        }
        if (seed.flag == hiddenFilesFlag)
            dropHiddenFiles(right);
        BindingStore &store = seed.layer == Layer::left ? left : right;
        if (!store.binding(seed.token))
            store.bind(seed.token, ActionRef::feature(seed.featureId), seed.label);
        defaults.set(seed.flag, true);
    }
}

} // namespace tavrix
