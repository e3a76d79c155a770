#include "Platform/Runtime/Preferences.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"
#include "Platform/Files/Places.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Runtime/PreferencesDocument.h"
#include "Platform/Runtime/SaveBatch.h"

#include <QFileInfo>


namespace tavrix::platform {

namespace {

QString describe(const RegularFile::Refusal &refusal)
{
    using Kind = RegularFile::Refusal::Kind;
    switch (refusal.kind) {
    case Kind::tooLarge: return QStringLiteral("too large (%1, limit %2 bytes)").arg(refusal.detail).arg(Preferences::maxFileBytes);
    case Kind::notRegular: return QStringLiteral("not a regular file (%1)").arg(refusal.detail);
    case Kind::folder: return QStringLiteral("a folder");
    case Kind::missing:
    case Kind::unreadable: break;
    }
    return QStringLiteral("unreadable (%1)").arg(refusal.detail);
}

} // namespace

Preferences::Preferences(QString path, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_saveState(QFileInfo(m_path).fileName())
{
    m_saveState.setWriter([this] { save(); });
    load();
}

QString Preferences::defaultPath()
{
    return Places::configFolder() + QStringLiteral("/preferences.json");
}

QStringList Preferences::notUnderstoodKeys() const
{
    QStringList keys;
    for (const auto &entry : m_notUnderstood)
        keys << entry.first;
    return keys;
}

void Preferences::set(const QString &key, Value value)
{
    m_notUnderstood.erase(key);
    m_values[key] = std::move(value);
    SaveBatch::request(this, [this] { save(); });
    emit changed(key);
}

void Preferences::remove(const QString &key)
{
    if (m_values.erase(key) + m_notUnderstood.erase(key) == 0)
        return;
    SaveBatch::request(this, [this] { save(); });
    emit changed(key);
}

void Preferences::load()
{
    const auto read = RegularFile::read(m_path, maxFileBytes);
    const auto *refusal = std::get_if<RegularFile::Refusal>(&read);
    if (refusal && refusal->kind == RegularFile::Refusal::Kind::missing)
        return;
    std::optional<PreferencesDocument::Values> values;
    if (!refusal)
        values = PreferencesDocument::decode(std::get<QByteArray>(read), &m_notUnderstood);
    if (!values) {
        // Never write over preferences we could not read: keep them for the user to recover.
        Unreadable unreadable;
        if (refusal)
            unreadable.problem = describe(*refusal);
        unreadable.keptAs = FileQuarantine::moveAside(m_path, &unreadable.whyNotMoved);
        m_unreadable = std::move(unreadable);
        return;
    }
    m_values = std::move(*values);
}

void Preferences::save()
{
    if (m_unreadable && !m_unreadable->keptAs)
        m_saveState.record(QStringLiteral("%1 was not written: it could not be read and could not be moved aside (%2).")
                               .arg(m_path, m_unreadable->whyNotMoved));
    else
        m_saveState.record(AtomicFile::write(m_path, PreferencesDocument::encode(m_values, m_notUnderstood)));
}

} // namespace tavrix::platform
