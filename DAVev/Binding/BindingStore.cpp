#include "DAVev/Binding/BindingStore.h"

#include "DAVev/Binding/BindingsDocument.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Binding/KeyCode.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/SafeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/SaveBatch.h"

#include <QFileInfo>

#include <algorithm>

namespace tavrix {

namespace {

const QString category = QStringLiteral("binding");

Binding newBinding(const QString &token, const ActionRef &action, const QString &label)
{
    return {QUuid::createUuid(), KeyChord::optionOnly(token), action, label, true};
}

template <typename Predicate>
qsizetype firstIndex(const QList<Binding> &bindings, Predicate matches)
{
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        if (matches(bindings[i]))
            return i;
    }
    return -1;
}

// Any text dragged in from another application arrives as a token, and it may be a password:
// only key tokens are written to the log.
QString loggedToken(const QString &token)
{
    return KeyCode::isValid(token) ? token : QStringLiteral("<not a key>");
}

qsizetype indexOfToken(const QList<Binding> &bindings, const QString &token)
{
    return firstIndex(bindings, [&](const Binding &b) { return b.chord.token == token; });
}

struct Layer {
    QList<Binding> bindings;
    UnreadRecords unread;
};

std::optional<Layer> decodeLayer(const QByteArray &bytes)
{
    Layer layer;
    layer.bindings = BindingsDocument::decode(bytes, &layer.unread);
    return layer;
}

} // namespace

struct BindingStore::MigrationStep {
    enum class Kind { bind, bindIfFree, removeFeature };
    Kind kind;
    QString token;
    QString featureId;
    QString label;
};

struct BindingStore::Migration {
    QString flag;
    QList<MigrationStep> steps;
};

BindingStore::BindingStore(QString fileURL, bool seedDefaults, platform::Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_fileURL(std::move(fileURL))
    , m_preferences(preferences)
    , m_saveState(QFileInfo(m_fileURL).fileName())
{
    m_saveState.setWriter([this] { write(); });
    load(seedDefaults);
}

void BindingStore::load(bool seedDefaults)
{
    // Seeding and the migrations are one change: one write of the layer and of the preferences.
    platform::SaveBatch batch;
    const std::optional<Layer> loaded = SafeStore::load(m_fileURL, maxFileBytes, decodeLayer);
    if (loaded && !loaded->unread.isEmpty()) {
        m_unread = loaded->unread;
        m_unread.keepBeside(m_fileURL, category);
    }
    if (loaded && !(loaded->bindings.isEmpty() && seedDefaults)) {
        m_bindings = loaded->bindings;
        m_readFromFile = true;
    } else {
        m_bindings = seedDefaults ? defaults() : QList<Binding>{};
        // A layer of only unreadable bindings gets the defaults, written before what it held.
        const bool onlyUnread = loaded && !m_unread.isEmpty();
        if (!onlyUnread && SafeStore::hasPersisted(m_fileURL)) {
            Log::error(category, fileName() + QStringLiteral(" persisted but unreadable — defaults in-memory, NOT saving"));
            m_holdsUnreadableFile = true;
            return;
        }
        save();
    }
    if (seedDefaults)
        runMigrations();
}

QString BindingStore::fileName() const
{
    return QFileInfo(m_fileURL).fileName();
}

bool BindingStore::keepsBindingsOfLostFlags(const QStringList &flags, const QString &migrations, bool preferencesLost)
{
    if (!preferencesLost || !m_readFromFile)
        return false;
    Log::error(category, migrations + QStringLiteral(" skipped: ") + fileName()
                             + QStringLiteral(" exists but the migration flags are gone (the preferences were lost or "
                                              "reset), so they would replace keys the user has set"));
    for (const QString &flag : flags)
        m_preferences.set(flag, true);
    return true;
}

QMetaObject::Connection BindingStore::observe(QObject *context, std::function<void(const QList<Binding> &)> receiver)
{
    receiver(m_bindings);
    return connect(this, &BindingStore::bindingsChanged, context, std::move(receiver));
}

std::optional<Binding> BindingStore::binding(const QString &token) const
{
    for (const Binding &candidate : m_bindings) {
        if (candidate.chord.token == token && candidate.enabled)
            return candidate;
    }
    return std::nullopt;
}

void BindingStore::bind(const QString &token, const ActionRef &action, const QString &label)
{
    Log::event(category, QStringLiteral("bind ") + token + QStringLiteral(" → ") + label);
    QList<Binding> next = m_bindings;
    next.removeIf([&](const Binding &b) { return b.chord.token == token; });
    publish(next);
    next.append(newBinding(token, action, label));
    publish(next);
    save();
}

void BindingStore::swap(const QString &a, const QString &b)
{
    Log::event(category, QStringLiteral("swap ") + loggedToken(a) + QStringLiteral(" <-> ") + loggedToken(b));
    const qsizetype first = indexOfToken(m_bindings, a);
    if (first < 0)
        return;
    const qsizetype second = indexOfToken(m_bindings, b);
    QList<Binding> next = m_bindings;
    next[first].chord.token = b;
    publish(next);
    if (second >= 0) {
        next[second].chord.token = a;
        publish(next);
    }
    save();
}

void BindingStore::removeBinding(const QString &token)
{
    Log::event(category, QStringLiteral("remove ") + token);
    QList<Binding> next = m_bindings;
    next.removeIf([&](const Binding &b) { return b.chord.token == token; });
    publish(next);
    save();
}

void BindingStore::add(const Binding &binding)
{
    publish(m_bindings + QList<Binding>{binding});
    save();
}

void BindingStore::update(const Binding &binding)
{
    const qsizetype index = firstIndex(m_bindings, [&](const Binding &b) { return b.id == binding.id; });
    if (index < 0)
        return;
    QList<Binding> next = m_bindings;
    next[index] = binding;
    publish(next);
    save();
}

void BindingStore::remove(const QUuid &id)
{
    QList<Binding> next = m_bindings;
    next.removeIf([&](const Binding &b) { return b.id == id; });
    publish(next);
    save();
}

void BindingStore::replaceAll(const QList<Binding> &bindings)
{
    publish(bindings);
    save();
}

void BindingStore::save()
{
    platform::SaveBatch::request(this, [this] { write(); });
}

void BindingStore::write()
{
    try {
        SafeStore::write(BindingsDocument::encode(m_bindings, m_unread), m_fileURL);
        m_holdsUnreadableFile = false;
    } catch (const SafeStore::WriteError &error) {
        m_saveState.record(error.message());
        return;
    }
    m_saveState.record(std::nullopt);
}

QList<Binding> BindingStore::defaults()
{
    return {
        newBinding("A", ActionRef::feature(FeatureID::screenshot), QStringLiteral("截图")),
        newBinding("S", ActionRef::feature(FeatureID::record), QStringLiteral("录屏")),
        newBinding("L", ActionRef::feature(FeatureID::lockScreen), QStringLiteral("锁屏")),
        newBinding("D", ActionRef::feature(FeatureID::showDesktop), QStringLiteral("回到桌面")),
        newBinding("H", ActionRef::feature(FeatureID::clipboard), QStringLiteral("剪贴板")),
        newBinding("K", ActionRef::feature(FeatureID::shortcuts), QStringLiteral("快捷键")),
        newBinding("C", ActionRef::feature(FeatureID::bookmark), QStringLiteral("收藏")),
        newBinding("M", ActionRef::feature(FeatureID::markdown), QStringLiteral("Markdown")),
        newBinding("Q", ActionRef::feature(FeatureID::authenticator), QStringLiteral("验证器")),
        newBinding("F", ActionRef::feature(FeatureID::airdrop), QStringLiteral("隔空投送")),
        newBinding("Left", ActionRef::feature(FeatureID::windowLeftHalf), QStringLiteral("左半屏")),
        newBinding("Right", ActionRef::feature(FeatureID::windowRightHalf), QStringLiteral("右半屏")),
        newBinding("Up", ActionRef::feature(FeatureID::windowMaximize), QStringLiteral("全屏")),
        newBinding("Down", ActionRef::feature(FeatureID::windowNewDesktop), QStringLiteral("新桌面")),
    };
}

// In this fixed order, which is not the order of the versions in the flag names.
const QList<BindingStore::Migration> &BindingStore::migrations()
{
    using K = MigrationStep::Kind;
    static const QList<Migration> table{
        {"didSeedBuiltinsV2",
         {{K::bind, "S", FeatureID::longScreenshot, QStringLiteral("截长图")},
          {K::bind, "L", FeatureID::lockScreen, QStringLiteral("锁屏")},
          {K::bind, "D", FeatureID::showDesktop, QStringLiteral("回到桌面")}}},
        {"didRemoveLongShortcutV3", {{K::removeFeature, {}, FeatureID::longScreenshot, {}}}},
        {"didSeedRecordV4", {{K::bind, "S", FeatureID::record, QStringLiteral("录屏")}}},
        {"didSeedClipboardV5", {{K::bind, "H", FeatureID::clipboard, QStringLiteral("剪贴板")}}},
        {"didSeedShortcutsV6", {{K::bind, "K", FeatureID::shortcuts, QStringLiteral("快捷键")}}},
        {"didSeedBookmarkV7", {{K::bind, "C", FeatureID::bookmark, QStringLiteral("收藏")}}},
        {"didSeedMarkdownV9", {{K::bind, "M", FeatureID::markdown, QStringLiteral("Markdown")}}},
        {"didSeedAuthenticatorV12", {{K::bindIfFree, "Q", FeatureID::authenticator, QStringLiteral("验证器")}}},
        {"didSeedAirdropV13", {{K::bindIfFree, "F", FeatureID::airdrop, QStringLiteral("隔空投送")}}},
        {"didMoveSystemMonitorRightV15", {{K::removeFeature, {}, FeatureID::systemMonitor, {}}}},
        {"didSeedImageToolsV16", {{K::bindIfFree, "P", FeatureID::imageTools, QStringLiteral("图片处理")}}},
        {"didRemoveColorPickerDefaultV10", {{K::removeFeature, {}, FeatureID::colorPicker, {}}}},
        {"didSeedWindowArrowsV11",
         {{K::bind, "Left", FeatureID::windowLeftHalf, QStringLiteral("左半屏")},
          {K::bind, "Right", FeatureID::windowRightHalf, QStringLiteral("右半屏")},
          {K::bind, "Up", FeatureID::windowMaximize, QStringLiteral("全屏")},
          {K::bind, "Down", FeatureID::windowNewDesktop, QStringLiteral("新桌面")}}},
        {"didSeedScratchpadV17", {{K::bindIfFree, "N", FeatureID::scratchpad, QStringLiteral("便签")}}},
        {"didSeedDropShelfV18", {{K::bindIfFree, "B", FeatureID::dropShelf, QStringLiteral("暂存架")}}},
        {"didSeedGoToFolderV19", {{K::bindIfFree, ".", FeatureID::goToFolder, QStringLiteral("前往文件夹")}}},
        {"didSeedAppDockV20", {{K::bindIfFree, "`", FeatureID::appDock, QStringLiteral("快捷启动")}}},
    };
    return table;
}

void BindingStore::runMigrations()
{
    QStringList flags;
    for (const Migration &migration : migrations())
        flags << migration.flag;
    m_lostMigrationFlags = m_readFromFile && std::none_of(flags.begin(), flags.end(), [&](const QString &flag) {
                               return m_preferences.contains(flag);
                           });
    if (keepsBindingsOfLostFlags(flags, QStringLiteral("left-layer migrations"), m_lostMigrationFlags))
        return;
    QList<Binding> next = m_bindings;
    for (const Migration &migration : migrations()) {
        if (m_preferences.boolOr(migration.flag, false))
            continue;
        for (const MigrationStep &step : migration.steps)
            runStep(migration.flag, step, next);
        m_preferences.set(migration.flag, true);
    }
    if (next == m_bindings)
        return;
    publish(next);
    save();
}

void BindingStore::runStep(const QString &flag, const MigrationStep &step, QList<Binding> &bindings) const
{
    const ActionRef action = ActionRef::feature(step.featureId);
    if (step.kind == MigrationStep::Kind::removeFeature) {
        bindings.removeIf([&](const Binding &b) { return b.action == action; });
        return;
    }
    const qsizetype enabled = firstIndex(bindings, [&](const Binding &b) { return b.chord.token == step.token && b.enabled; });
    if (step.kind == MigrationStep::Kind::bindIfFree && enabled >= 0)
        return;
    if (enabled >= 0 && m_readFromFile && bindings[enabled].action != action)
        Log::event(category, flag + QStringLiteral(" replaced the binding on ") + step.token + QStringLiteral(" (")
                                 + bindings[enabled].label + QStringLiteral(")"));
    Log::event(category, QStringLiteral("bind ") + step.token + QStringLiteral(" → ") + step.label);
    bindings.removeIf([&](const Binding &b) { return b.chord.token == step.token; });
    bindings.append(newBinding(step.token, action, step.label));
}

void BindingStore::publish(QList<Binding> bindings)
{
    m_bindings = std::move(bindings);
    emit bindingsChanged(m_bindings);
}

} // namespace tavrix
