#include "Platform/Permissions/LinuxSystemPermissions.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using tavrix::platform::AuthorizationStatus;
using tavrix::platform::LinuxSystemPermissions;

namespace {

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(LinuxSystemPermissions, AnX11ServerWithTheExtensionsGrantsKeysAndScreen)
{
    ScopedEnvironment session("XDG_SESSION_TYPE", "x11");
    LinuxSystemPermissions permissions;
    EXPECT_TRUE(permissions.isAccessibilityTrusted());
    EXPECT_TRUE(permissions.canCaptureScreen());
}

TEST(LinuxSystemPermissions, WaylandOrNoDisplayGrantsNeither)
{
    LinuxSystemPermissions permissions;
    {
        ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-0");
        EXPECT_FALSE(permissions.isAccessibilityTrusted());
        EXPECT_FALSE(permissions.canCaptureScreen());
    }
    {
        ScopedEnvironment session("XDG_SESSION_TYPE", "wayland");
        EXPECT_FALSE(permissions.isAccessibilityTrusted());
    }
    {
        ScopedEnvironment display("DISPLAY", QByteArray());
        EXPECT_FALSE(permissions.isAccessibilityTrusted());
        EXPECT_FALSE(permissions.canCaptureScreen());
    }
    EXPECT_TRUE(permissions.isAccessibilityTrusted());
}

TEST(LinuxSystemPermissions, CameraNeedsAVideoCaptureDevice)
{
    const QString devices = tavrix::test::TestHome::path() + "/dev";
    QDir().mkpath(devices);
    EXPECT_EQ(LinuxSystemPermissions(devices).cameraStatus(), AuthorizationStatus::restricted);
    QFile node(devices + "/video0");
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    EXPECT_EQ(LinuxSystemPermissions(devices).cameraStatus(), AuthorizationStatus::restricted) << "not a video device";
}
