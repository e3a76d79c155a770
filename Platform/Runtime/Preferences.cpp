#include "Platform/Runtime/Preferences.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"
#include "Platform/Files/Places.h"
#include "Platform/Runtime/PreferencesDocument.h"
#include "Platform/Runtime/SaveBatch.h"

#include <QFile>

namespace tavrix::platform {

Preferences::Preferences(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{
    load();
}

QString Preferences::defaultPath()
{
    return Places::configFolder() + QStringLiteral("/preferences.json");
}

void Preferences::set(const QString &key, Value value)
{
    m_values[key] = std::move(value);
    SaveBatch::request(this, [this] { save(); });
    emit changed(key);
}

void Preferences::remove(const QString &key)
{
    if (m_values.erase(key) == 0)
        return;
    SaveBatch::request(this, [this] { save(); });
    emit changed(key);
}

void Preferences::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    std::optional<PreferencesDocument::Values> values;
    if (file.open(QIODevice::ReadOnly))
        values = PreferencesDocument::decode(file.readAll());
    if (!values) {
        // Never write over preferences we could not read: keep them for the user to recover.
        Unreadable unreadable;
        unreadable.keptAs = FileQuarantine::moveAside(m_path, &unreadable.whyNotMoved);
        m_unreadable = std::move(unreadable);
        return;
    }
    m_values = std::move(*values);
}

void Preferences::save()
{
    if (m_unreadable && !m_unreadable->keptAs) {
        m_lastWriteError = QStringLiteral("%1 was not written: it could not be read and could not be moved aside (%2).")
                               .arg(m_path, m_unreadable->whyNotMoved);
        return;
    }
    m_lastWriteError = AtomicFile::write(m_path, PreferencesDocument::encode(m_values));
}

} // namespace tavrix::platform
