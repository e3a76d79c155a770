#include "DAVev/Launcher/PanelSession.h"

#include "Platform/Runtime/Preferences.h"

namespace tavrix {

namespace {

QList<PanelSession::Layer> checkedLayers(QList<PanelSession::Layer> layers)
{
    if (layers.isEmpty())
        qFatal("PanelSession needs at least one layer");
    return layers;
}

} // namespace

PanelSession::PanelSession(QList<Layer> layers, platform::Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_layers(checkedLayers(std::move(layers)))
    , m_preferences(preferences)
    , m_current(m_layers.front().modifier)
{
    for (const Layer &layer : m_layers) {
        if (const auto stored = m_preferences.stringValue(preferenceKey(layer.modifier)))
            m_names.insert(layer.modifier, *stored);
    }
}

void PanelSession::setCurrent(LauncherModifier modifier)
{
    m_current = modifier;
    emit currentChanged(m_current);
}

BindingStore &PanelSession::store(LauncherModifier modifier) const
{
    for (const Layer &layer : m_layers) {
        if (layer.modifier == modifier)
            return *layer.store;
    }
    return *m_layers.front().store;
}

QString PanelSession::name(LauncherModifier modifier) const
{
    const auto found = m_names.constFind(modifier);
    return found != m_names.constEnd() ? *found : modifier.defaultName();
}

void PanelSession::rename(LauncherModifier modifier, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        m_names.remove(modifier);
        m_preferences.remove(preferenceKey(modifier));
    } else {
        m_names.insert(modifier, trimmed);
        m_preferences.set(preferenceKey(modifier), trimmed);
    }
    emit namesChanged();
}

QString PanelSession::preferenceKey(LauncherModifier modifier)
{
    return QStringLiteral("panelName.") + modifier.rawValue();
}

} // namespace tavrix
