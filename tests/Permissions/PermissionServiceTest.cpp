#include "DAVev/Core/L10n.h"
#include "DAVev/Permissions/PermissionService.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeSystemPermissions.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <gtest/gtest.h>

using namespace tavrix;
using Status = platform::AuthorizationStatus;

namespace {

class PermissionServiceTest : public ::testing::Test {
protected:
    test::FakeSystemPermissions system;
    platform::Preferences preferences{test::TestHome::path() + "/prefs.json"};
    PermissionService service{system, preferences};
};

} // namespace

TEST(AppPermission, RawValuesOrderAndKeys)
{
    QStringList raw;
    for (AppPermission permission : AppPermissions::allCases())
        raw << AppPermissions::rawValue(permission);
    EXPECT_EQ(raw, (QStringList{"location", "microphone", "camera", "accessibility", "screenRecording", "fullDiskAccess"}));
    for (AppPermission permission : AppPermissions::allCases())
        EXPECT_EQ(AppPermissions::fromRawValue(AppPermissions::rawValue(permission)), permission);
    EXPECT_EQ(AppPermissions::fromRawValue("Camera"), std::nullopt);
    EXPECT_EQ(AppPermissions::titleKey(AppPermission::camera), "perm.camera.title");
    EXPECT_EQ(AppPermissions::stepKeys(AppPermission::camera), QStringList());
    EXPECT_EQ(AppPermissions::stepKeys(AppPermission::screenRecording),
              (QStringList{"perm.screenRecording.s1", "perm.screenRecording.s2", "perm.screenRecording.s3"}));
    EXPECT_TRUE(AppPermissions::isSettingsOnly(AppPermission::fullDiskAccess));
    EXPECT_FALSE(AppPermissions::isSettingsOnly(AppPermission::location));
}

TEST(AppPermission, Gradients)
{
    const auto rgb = [](const QColor &c) { return std::array<int, 3>{qRound(c.redF() * 100), qRound(c.greenF() * 100), qRound(c.blueF() * 100)}; };
    EXPECT_EQ(rgb(AppPermissions::gradient(AppPermission::location)[0]), (std::array<int, 3>{25, 33, 81}));
    EXPECT_EQ(rgb(AppPermissions::gradient(AppPermission::location)[1]), (std::array<int, 3>{44, 35, 84}));
    EXPECT_EQ(rgb(AppPermissions::gradient(AppPermission::camera)[0]), (std::array<int, 3>{55, 30, 78}));
    EXPECT_EQ(rgb(AppPermissions::gradient(AppPermission::microphone)[1]), (std::array<int, 3>{36, 33, 82}));
    EXPECT_EQ(rgb(AppPermissions::gradient(AppPermission::fullDiskAccess)[0]), (std::array<int, 3>{18, 44, 56}));
    EXPECT_EQ(rgb(AppPermissions::gradient(AppPermission::accessibility)[1]), (std::array<int, 3>{25, 33, 81}));
}

TEST_F(PermissionServiceTest, GrantedFollowsTheSystemAfresh)
{
    const std::pair<Status, bool> statuses[] = {
        {Status::authorized, true}, {Status::denied, false}, {Status::restricted, false}, {Status::notDetermined, false}};
    for (const auto &[status, granted] : statuses) {
        system.location = system.microphone = system.camera = status;
        EXPECT_EQ(service.isGranted(AppPermission::location), granted);
        EXPECT_EQ(service.isGranted(AppPermission::microphone), granted);
        EXPECT_EQ(service.isGranted(AppPermission::camera), granted);
        EXPECT_EQ(service.canPromptInline(AppPermission::camera), status == Status::notDetermined);
    }
    system.accessibility = true;
    EXPECT_TRUE(service.isGranted(AppPermission::accessibility));
    system.accessibility = false;
    EXPECT_FALSE(service.isGranted(AppPermission::accessibility));
    EXPECT_FALSE(service.isGranted(AppPermission::screenRecording));
    EXPECT_TRUE(service.isGranted(AppPermission::fullDiskAccess));
    for (AppPermission settingsOnly : {AppPermission::accessibility, AppPermission::screenRecording, AppPermission::fullDiskAccess})
        EXPECT_FALSE(service.canPromptInline(settingsOnly));
}

TEST_F(PermissionServiceTest, RefusedLocationCanOnlyBeFixedOutside)
{
    system.location = Status::denied;
    EXPECT_FALSE(service.canPromptInline(AppPermission::location));
    EXPECT_FALSE(service.isGranted(AppPermission::location));
    EXPECT_EQ(service.openSettings(AppPermission::location), L10n::string("perm.location.howto"));
}

TEST_F(PermissionServiceTest, AccessibilityRequestSetsTheFlagOnceAndSaysWhatToDo)
{
    EXPECT_FALSE(preferences.boolValue("perm.accessibility.didPrompt").has_value());
    const auto first = service.requestSystemAccess(AppPermission::accessibility);
    EXPECT_EQ(preferences.boolValue("perm.accessibility.didPrompt"), std::optional<bool>(true));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->contains("X11")) << first->toStdString();
    EXPECT_EQ(service.requestSystemAccess(AppPermission::accessibility), first);
}

TEST_F(PermissionServiceTest, NothingToDoOnceGranted)
{
    system.screenCapture = true;
    EXPECT_EQ(service.requestSystemAccess(AppPermission::screenRecording), std::nullopt);
    EXPECT_EQ(service.requestSystemAccess(AppPermission::fullDiskAccess), std::nullopt);
    EXPECT_FALSE(preferences.contains("perm.accessibility.didPrompt"));
}

TEST_F(PermissionServiceTest, EveryPermissionHasItsTexts)
{
    L10n::setStoredChoice(QStringLiteral("en"));
    for (AppPermission permission : AppPermissions::allCases()) {
        QStringList keys{AppPermissions::titleKey(permission), AppPermissions::bodyKey(permission), AppPermissions::instructionsKey(permission)};
        keys << AppPermissions::stepKeys(permission);
        for (const QString &key : keys)
            EXPECT_NE(L10n::string(key), key) << key.toStdString();
    }
    L10n::setStoredChoice(std::nullopt);
}

TEST_F(PermissionServiceTest, SnapshotsForTheDiagnosticsCentre)
{
    system.microphone = Status::authorized;
    system.screenCapture = true;
    const std::vector<DiagnosticPermissionSnapshot> expected{{"location", false},       {"microphone", true},
                                                             {"camera", false},         {"accessibility", false},
                                                             {"screenRecording", true}, {"fullDiskAccess", true}};
    EXPECT_EQ(service.snapshots(), expected);
}
