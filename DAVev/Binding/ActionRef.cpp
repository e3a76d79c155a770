#include "DAVev/Binding/ActionRef.h"

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Core/L10n.h"

#include <array>
#include <optional>

namespace tavrix {

namespace {

struct CaseInfo {
    ActionRef::Kind kind;
    const char *name;
    const char *payload;
    const char *labelKey;
};

constexpr std::array<CaseInfo, 5> cases{{
    {ActionRef::Kind::launchApp, "launchApp", "path", "bindingType.launchApp"},
    {ActionRef::Kind::openFile, "openFile", "path", "bindingType.openFile"},
    {ActionRef::Kind::openFolder, "openFolder", "path", "bindingType.openFolder"},
    {ActionRef::Kind::openURL, "openURL", "url", "bindingType.openURL"},
    {ActionRef::Kind::feature, "feature", "id", "bindingType.feature"},
}};

const CaseInfo &infoFor(ActionRef::Kind kind)
{
    return cases[static_cast<std::size_t>(kind)];
}

} // namespace

QString ActionRef::kindLabel() const
{
    return L10n::string(QString::fromUtf8(infoFor(m_kind).labelKey));
}

nlohmann::json ActionRef::toJson() const
{
    const CaseInfo &info = infoFor(m_kind);
    return {{info.name, {{info.payload, m_detail.toStdString()}}}};
}

ActionRef ActionRef::fromJson(const JsonReader &reader)
{
    reader.expectObject();
    std::optional<CaseInfo> found;
    int caseCount = 0;
    for (const CaseInfo &info : cases) {
        if (reader.contains(info.name)) {
            found = info;
            ++caseCount;
        }
    }
    if (caseCount != 1)
        reader.fail(JsonReader::Error::Kind::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
    return ActionRef(found->kind, reader.member(found->name).string(found->payload));
}

} // namespace tavrix
