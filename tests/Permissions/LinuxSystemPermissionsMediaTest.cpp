#include "Platform/Permissions/LinuxSystemPermissions.h"

#include <QProcess>
#include <gtest/gtest.h>

using tavrix::platform::AuthorizationStatus;
using tavrix::platform::LinuxSystemPermissions;

// The fixture's server has one null sink, whose monitor is no microphone.
TEST(LinuxSystemPermissions, MicrophoneNeedsAnInputThatIsNotAMonitor)
{
    LinuxSystemPermissions permissions;
    EXPECT_EQ(permissions.microphoneStatus(), AuthorizationStatus::restricted);
    ASSERT_EQ(QProcess::execute("pactl", {"load-module", "module-null-source", "source_name=test_microphone"}), 0);
    EXPECT_EQ(permissions.microphoneStatus(), AuthorizationStatus::authorized);
}

TEST(LinuxSystemPermissions, NoSoundServerMeansNoMicrophone)
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavrix-no-pulse");
    EXPECT_EQ(LinuxSystemPermissions().microphoneStatus(), AuthorizationStatus::restricted);
    qunsetenv("PULSE_SERVER");
}
