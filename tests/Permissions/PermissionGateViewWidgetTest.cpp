#include "DAVev/Core/L10n.h"
#include "DAVev/Permissions/PermissionGateModel.h"
#include "DAVev/Permissions/PermissionGateView.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::Snapshot;

namespace {

int brightness(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

// A stroke of the widest ring crosses the header's middle line at x ≈ 112.7.
bool hasRings(const QImage &image)
{
    int ring = 0;
    for (int x = 111; x <= 114; ++x)
        ring = std::max(ring, brightness(image, x, 61));
    return ring - brightness(image, 104, 61) > 8;
}

// The 40 px symbol in the middle of the header is drawn in white.
int whitePixelsOfTheSymbol(const QImage &image)
{
    int count = 0;
    for (int y = 41; y < 81; ++y) {
        for (int x = 170; x < 210; ++x)
            count += brightness(image, x, y) > 235 ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(PermissionGateView, EachPermissionHasItsHeaderTextsAndButtons)
{
    tavrix::test::ChosenLanguage language(QStringLiteral("en"));
    struct Case {
        AppPermission permission;
        bool rings;
        const char *primary;
        const char *secondary;
    };
    const Case cases[] = {
        {AppPermission::location, true, "perm.location.cta", "perm.later"},
        {AppPermission::microphone, true, "perm.microphone.cta", "perm.later"},
        {AppPermission::camera, true, "perm.camera.cta", "perm.later"},
        {AppPermission::accessibility, false, "perm.openSettings", "perm.later.settings"},
        {AppPermission::screenRecording, false, "perm.openSettings", "perm.later.settings"},
        {AppPermission::fullDiskAccess, false, "perm.openSettings", "perm.later.settings"},
    };
    PermissionGateModel model;
    PermissionGateView view(model);
    for (const Case &c : cases) {
        model.setPermission(c.permission);
        const QString name = AppPermissions::rawValue(c.permission);
        const QImage image = Snapshot::onDark(view, QStringLiteral("gate-view-") + name);
        EXPECT_EQ(image.size(), QSize(380, 470));
        // Past the rounded corner, the header starts in the permission's first colour.
        const QColor corner = image.pixelColor(20, 20);
        const QColor expected = AppPermissions::gradient(c.permission)[0];
        EXPECT_NEAR(corner.red(), expected.red(), 20) << name.toStdString();
        EXPECT_NEAR(corner.green(), expected.green(), 20) << name.toStdString();
        EXPECT_NEAR(corner.blue(), expected.blue(), 20) << name.toStdString();
        EXPECT_EQ(hasRings(image), c.rings) << name.toStdString();
        EXPECT_GT(whitePixelsOfTheSymbol(image), 40) << name.toStdString();
        EXPECT_EQ(view.primaryButton()->text(), L10n::string(QString::fromLatin1(c.primary)));
        EXPECT_EQ(view.secondaryButton()->text(), L10n::string(QString::fromLatin1(c.secondary)));
    }
}

TEST(PermissionGateView, ButtonsRunTheModelsCurrentActions)
{
    PermissionGateModel model;
    PermissionGateView view(model);
    QStringList pressed;
    model.setOnPrimary([&] { pressed << QStringLiteral("primary"); });
    model.setOnDismiss([&] {
        pressed << QStringLiteral("dismiss");
        model.setOnDismiss([&] { pressed << QStringLiteral("replaced"); });
    });
    view.primaryButton()->click();
    view.secondaryButton()->click();
    view.secondaryButton()->click();
    EXPECT_EQ(pressed, (QStringList{"primary", "dismiss", "replaced"}));
}
