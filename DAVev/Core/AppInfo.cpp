#include "DAVev/Core/AppInfo.h"

#include "DAVev/Core/ModuleBundle.h"

namespace tavrix {

QString AppInfo::version()
{
    return version(ModuleBundle::get());
}

QString AppInfo::build()
{
    return build(ModuleBundle::get());
}

QString AppInfo::version(const platform::Bundle &bundle)
{
    return bundle.infoString(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("0.1.0"));
}

QString AppInfo::build(const platform::Bundle &bundle)
{
    return bundle.infoString(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("0"));
}

} // namespace tavrix
