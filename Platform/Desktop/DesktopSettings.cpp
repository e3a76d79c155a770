#include "Platform/Desktop/DesktopSettings.h"

#include <gio/gio.h>

namespace tavrix::platform {

namespace {

constexpr const char *interfaceSchema = "org.gnome.desktop.interface";
constexpr const char *animationsKey = "enable-animations";

// Kept for the life of the process so that later reads see changes the desktop makes.
GSettings *interfaceSettings()
{
    static GSettings *settings = [] () -> GSettings * {
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
        if (!schema)
            return nullptr;
        const bool hasKey = g_settings_schema_has_key(schema, animationsKey);
        g_settings_schema_unref(schema);
        return hasKey ? g_settings_new(interfaceSchema) : nullptr;
    }();
    return settings;
}

} // namespace

bool DesktopSettings::reduceMotion()
{
    GSettings *settings = interfaceSettings();
    return settings && !g_settings_get_boolean(settings, animationsKey);
}

} // namespace tavrix::platform
