#include "tests/Support/StatusMenuSettings.h"

#include "App/MenuRow.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Patience.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/XDisplay.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrix::test {

namespace {

// The window's rectangle once two looks 200 ms apart agree.
std::optional<QRect> restingGeometry(const XDisplay &display, unsigned long window)
{
    QRect previous;
    const bool settled = QTest::qWaitFor(
        [&] {
            const QRect now = display.geometry(window);
            const bool same = now == previous;
            previous = now;
            QTest::qWait(200);
            return same;
        },
        patienceMs);
    return settled ? std::optional(previous) : std::nullopt;
}

} // namespace

std::optional<QRect> StatusMenuSettings::open(const XDisplay &display, const QDBusConnection &bus, const QString &item, qint64 pid)
{
    display.movePointer(QPoint(700, 120));
    QDBusMessage menu = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("ContextMenu"));
    menu << 700 << 120;
    bus.call(menu, QDBus::NoBlock);
    ManualScheduler rowScheduler;
    const MenuRow probe({QStringLiteral("gearshape"), QStringLiteral("Settings"), std::nullopt, false, false}, rowScheduler, [] { return true; });
    const int rowHeight = probe.sizeHint().height();
    std::optional<QRect> card;
    const bool opened = QTest::qWaitFor(
        [&] {
            for (const unsigned long window : display.windowsOfProcess(pid)) {
                const QRect area = display.geometry(window);
                if (display.isViewable(window) && area.width() < 400 && area.height() > 3 * rowHeight)
                    card = area;
            }
            return card.has_value();
        },
        patienceMs);
    if (!opened) {
        ADD_FAILURE() << "the status menu did not open";
        return std::nullopt;
    }
    display.clickAt(card->topLeft() + QPoint(card->width() / 2, 6 + rowHeight + 1 + 9 + 1 + rowHeight / 2));
    std::optional<unsigned long> settings;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (const unsigned long window : display.windowsOfProcess(pid))
                if (display.isViewable(window) && display.size(window) == windowSize)
                    settings = window;
            return settings.has_value();
        },
        patienceMs);
    if (!shown) {
        ADD_FAILURE() << "the Settings row opened no settings window";
        return std::nullopt;
    }
    const std::optional<QRect> placed = restingGeometry(display, *settings);
    if (!placed)
        ADD_FAILURE() << "the settings window kept moving";
    return placed;
}

SeparateSettingsFolders::SeparateSettingsFolders()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(TestHome::path() + QStringLiteral("/spots/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(TestHome::path() + QStringLiteral("/spots/data")));
}

SeparateSettingsFolders::~SeparateSettingsFolders()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(TestHome::path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(TestHome::path() + QStringLiteral("/.local/share")));
}

} // namespace tavrix::test
