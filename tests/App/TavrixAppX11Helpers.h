#pragma once

// What several of the application's end-to-end test files share beside their fixture: where
// controls lie, typing, reading files and windows, pastes from owners that leave.

#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/AppLanguage.h"
#include "DAVev/Settings/AccountSettingsView.h"
#include "DAVev/Settings/SettingsSidebarRow.h"
#include "Platform/Desktop/XcbAtom.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/Settings/SettingsFixture.h"
#include "tests/Support/AccountFixture.h"
#include "tests/Support/ManualScheduler.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>

// Where the image tools' controls sit on their card at scale 1.0.
const QPoint imageToolsPastePill(313, 303);
const QPoint imageToolsExportPill(183, 402);
const QPoint imageToolsCopyPill(391, 402);
const QPoint imageToolsRevealButton(388, 434);
// The middle of the preview row's thumbnail, once an image is loaded.
const QPoint imageToolsThumbnail(52, 95);

// Where the settings window's controls lie, read from the same view laid out in this process:
// the window's content is exactly that view.
struct SettingsSpots : test::SeparateSettingsFolders {
    QPoint sidebarRow(SettingsSection section)
    {
        fixture.view->setAttribute(Qt::WA_DontShowOnScreen);
        fixture.view->show();
        QCoreApplication::processEvents();
        const SettingsSidebarRow *row = fixture.view->sidebarRows()[int(settings_section::allCases().indexOf(section))];
        return row->mapTo(fixture.view.get(), row->rect().center());
    }

    QPoint control(SettingsSection section, const QString &name)
    {
        fixture.navigation.setSection(section);
        QCoreApplication::processEvents();
        const QWidget *widget = fixture.view->findChild<QWidget *>(name);
        return widget ? widget->mapTo(fixture.view.get(), QRect(QPoint(0, 0), widget->size()).center()) : QPoint();
    }

    // A control of the signed-out account page, in the window: the page laid out here over a
    // store of its own in the space the window gives it. Only what lies above the form's error
    // line keeps its place whatever the account's state.
    QRect accountControl(const QString &name)
    {
        sidebarRow(SettingsSection::account);
        const QWidget *slot = fixture.find<QWidget>(QStringLiteral("settings.page.account"));
        test::AccountFixture account;
        AccountSettingsView page(&account.account(), nullptr, account.scheduler, true);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(slot->size());
        page.show();
        QCoreApplication::processEvents();
        const QWidget *widget = page.findChild<QWidget *>(name);
        return widget ? QRect(slot->mapTo(fixture.view.get(), widget->mapTo(&page, QPoint(0, 0))), widget->size()) : QRect();
    }

    test::SettingsFixture fixture;
};

// Key events that type `text` on a US layout: lower-case letters, digits and a few signs.
inline QStringList typing(const QString &text)
{
    static const QHash<QChar, QPair<QString, bool>> signs{
        {u'#', {QStringLiteral("numbersign"), true}}, {u'!', {QStringLiteral("exclam"), true}},
        {u' ', {QStringLiteral("space"), false}},     {u'.', {QStringLiteral("period"), false}},
        {u'\n', {QStringLiteral("Return"), false}},   {u'/', {QStringLiteral("slash"), false}},
        {u'-', {QStringLiteral("minus"), false}},     {u'_', {QStringLiteral("minus"), true}},
    };
    QStringList events;
    for (const QChar c : text) {
        const auto [key, shifted] = signs.value(c, {QString(c.toLower()), c.isUpper()});
        if (shifted)
            events << QStringLiteral("down:Shift_L");
        events << QStringLiteral("down:") + key << QStringLiteral("up:") + key;
        if (shifted)
            events << QStringLiteral("up:Shift_L");
    }
    return events;
}

// The key events that type `text` on the US layout of the test display.
inline QStringList keysTyping(const QString &text)
{
    static const QHash<QChar, QString> named{{'/', "slash"}, {'-', "minus"}, {'.', "period"}, {'_', "underscore"}};
    QStringList events;
    for (const QChar c : text) {
        const bool shifted = c.isUpper() || c == '_';
        const QString key = named.value(c, QString(c.toLower()));
        if (shifted)
            events << "down:Shift_L";
        events << "down:" + key << "up:" + key;
        if (shifted)
            events << "up:Shift_L";
    }
    return events;
}

inline QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the editor in front holds, copied out: nothing when it is empty.
inline std::optional<QByteArray> copiedOut()
{
    if (!XDisplay::postKeys({"down:Control_L", "down:a", "up:a", "down:c", "up:c", "up:Control_L"}))
        return std::nullopt;
    std::optional<QByteArray> copied;
    return QTest::qWaitFor([&] { return (copied = ClipboardOwner::read()).has_value(); }, 3000) ? copied : std::nullopt;
}

// Pastes from `paste`, each offer's owner (CLIPBOARD's, or PRIMARY's) answering one and then
// two requests and leaving, as `xclip -loops` does (the history has read the clipboard's offer
// before each paste), then an owner that stays. The application lives through each, and the
// editor then holds whole offers only, the last one among them.
inline void pasteFromLeavingOwners(const QProcess &app, bool primary, const std::function<void()> &paste)
{
    for (int requests = 1; requests <= 2; ++requests) {
        ClipboardOwner owner({QStringLiteral("UTF8_STRING=offer%1").arg(requests)}, primary, requests);
        ASSERT_TRUE(owner.owns());
        if (!primary) {
            ASSERT_TRUE(owner.waitUntilServed(QStringLiteral("TARGETS"))) << "the history never read the offer";
        }
        paste();
        ASSERT_TRUE(owner.waitUntilLeft()) << "the owner was asked fewer than " << requests << " times";
        QTest::qWait(500);
        ASSERT_EQ(app.state(), QProcess::Running) << "a paste whose owner left after " << requests << " answers ended the application";
    }
    ClipboardOwner staying({QStringLiteral("UTF8_STRING=kept")}, primary);
    ASSERT_TRUE(staying.owns());
    paste();
    // Copying out selects all, which takes PRIMARY: a read still asking for the text by then
    // would find its owner gone, or the application itself.
    ASSERT_TRUE(staying.waitUntilServed(QStringLiteral("UTF8_STRING"))) << "the paste never asked for the offer's text";
    const QRegularExpression whole(QStringLiteral("^(offer1)?(offer2)?kept$"));
    std::optional<QByteArray> held;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (held = copiedOut()) && whole.match(QString::fromUtf8(*held)).hasMatch(); }, patienceMs))
        << held.value_or("nothing").constData();
}

// A white picture with one line of black 28 px Inter text, as another application would show it.
inline QImage textPicture(const QSize &size, const QString &text)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}

// A window's _NET_WM_NAME, empty when it has none.
inline QString windowName(unsigned long window)
{
    const xcb_atom_t name = tavrix::platform::internAtom(xcb(), "_NET_WM_NAME");
    const xcb_atom_t utf8 = tavrix::platform::internAtom(xcb(), "UTF8_STRING");
    const auto reply = tavrix::platform::adoptReply(
        xcb_get_property_reply(xcb(), xcb_get_property(xcb(), 0, xcb_window_t(window), name, utf8, 0, 1024), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}
