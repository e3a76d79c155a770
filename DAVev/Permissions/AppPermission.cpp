#include "DAVev/Permissions/AppPermission.h"

namespace tavrix::AppPermissions {

namespace {

QString key(AppPermission permission, const char *suffix)
{
    return QStringLiteral("perm.") + rawValue(permission) + QLatin1Char('.') + QLatin1String(suffix);
}

} // namespace

const std::vector<AppPermission> &allCases()
{
    static const std::vector<AppPermission> all{AppPermission::location,      AppPermission::microphone,
                                                AppPermission::camera,        AppPermission::accessibility,
                                                AppPermission::screenRecording, AppPermission::fullDiskAccess};
    return all;
}

QString rawValue(AppPermission permission)
{
    switch (permission) {
    case AppPermission::location: return QStringLiteral("location");
    case AppPermission::microphone: return QStringLiteral("microphone");
    case AppPermission::camera: return QStringLiteral("camera");
    case AppPermission::accessibility: return QStringLiteral("accessibility");
    case AppPermission::screenRecording: return QStringLiteral("screenRecording");
    case AppPermission::fullDiskAccess: return QStringLiteral("fullDiskAccess");
    }
    return {};
}

std::optional<AppPermission> fromRawValue(const QString &raw)
{
    for (AppPermission permission : allCases()) {
        if (rawValue(permission) == raw)
            return permission;
    }
    return std::nullopt;
}

bool isSettingsOnly(AppPermission permission)
{
    return permission == AppPermission::accessibility || permission == AppPermission::screenRecording
        || permission == AppPermission::fullDiskAccess;
}

QString titleKey(AppPermission permission)
{
    return key(permission, "title");
}

QString bodyKey(AppPermission permission)
{
    return key(permission, "body");
}

QStringList stepKeys(AppPermission permission)
{
    if (!isSettingsOnly(permission))
        return {};
    return {key(permission, "s1"), key(permission, "s2"), key(permission, "s3")};
}

QString instructionsKey(AppPermission permission)
{
    return key(permission, "howto");
}

std::array<QColor, 2> gradient(AppPermission permission)
{
    switch (permission) {
    case AppPermission::location: return {QColor::fromRgbF(0.25f, 0.33f, 0.81f), QColor::fromRgbF(0.44f, 0.35f, 0.84f)};
    case AppPermission::microphone:
    case AppPermission::camera: return {QColor::fromRgbF(0.55f, 0.30f, 0.78f), QColor::fromRgbF(0.36f, 0.33f, 0.82f)};
    case AppPermission::accessibility:
    case AppPermission::screenRecording:
    case AppPermission::fullDiskAccess: break;
    }
    return {QColor::fromRgbF(0.18f, 0.44f, 0.56f), QColor::fromRgbF(0.25f, 0.33f, 0.81f)};
}

} // namespace tavrix::AppPermissions
