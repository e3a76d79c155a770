#pragma once

#include "DAVev/Binding/LauncherModifier.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace tavrix {

class BindingStore;

namespace platform {
class Preferences;
}

// The launcher's layers: one binding store per Option key, the layer the keyboard shows and
// the user's names for the layers (kept in the preferences as "panelName.<layer>").
// Main thread only.
class PanelSession : public QObject {
    Q_OBJECT
public:
    struct Layer {
        LauncherModifier modifier;
        BindingStore *store; // not owned

        LauncherModifier id() const { return modifier; }
    };

    // `layers` must not be empty (the process stops otherwise); the session shows the first.
    PanelSession(QList<Layer> layers, platform::Preferences &preferences, QObject *parent = nullptr);

    const QList<Layer> &layers() const { return m_layers; }
    LauncherModifier current() const { return m_current; }
    void setCurrent(LauncherModifier modifier);
    const QHash<LauncherModifier, QString> &names() const { return m_names; }

    // The store of the first layer with `modifier`, or of the first layer when none has it.
    BindingStore &store(LauncherModifier modifier) const;
    BindingStore &currentStore() const { return store(m_current); }

    // The user's name for the layer, or its default name.
    QString name(LauncherModifier modifier) const;
    // Trimmed; an empty result removes the custom name.
    void rename(LauncherModifier modifier, const QString &name);

    static QString preferenceKey(LauncherModifier modifier);

signals:
    void currentChanged(tavrix::LauncherModifier current);
    void namesChanged();

private:
    QList<Layer> m_layers;
    platform::Preferences &m_preferences;
    LauncherModifier m_current;
    QHash<LauncherModifier, QString> m_names;
};

} // namespace tavrix
