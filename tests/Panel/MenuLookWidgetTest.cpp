#include "DAVev/Panel/FieldPalette.h"
#include "DAVev/Panel/MenuLook.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPopover.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrix;

namespace {

// The edit menu Qt makes for a field drawn on a panel, polished as it is before it shows.
template <typename Field>
std::unique_ptr<QMenu> editMenuOf(Field &field)
{
    FieldPalette::apply(field, PanelInk::primary());
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    menu->ensurePolished();
    return menu;
}

} // namespace

TEST(MenuLook, QtsEditMenusOfPanelFieldsAreDrawnDarkWithGreyedEntries)
{
    const MenuLook look;
    QLineEdit line;
    QPlainTextEdit text;
    const std::unique_ptr<QMenu> menus[] = {editMenuOf(line), editMenuOf(text)};
    for (const auto &menu : menus) {
        const QPalette &ink = menu->palette();
        EXPECT_EQ(ink.color(QPalette::Window), PanelPopover::ground());
        EXPECT_EQ(ink.color(QPalette::Active, QPalette::Text), PanelInk::primary());
        EXPECT_EQ(ink.color(QPalette::Disabled, QPalette::Text), PanelInk::tertiary());
        EXPECT_EQ(ink.color(QPalette::Disabled, QPalette::Light).alpha(), 0) << "unavailable entries are etched";
    }
}

TEST(MenuLook, AMenuWithAPaletteOfItsOwnKeepsIt)
{
    const MenuLook look;
    QMenu menu;
    QPalette own = menu.palette();
    own.setColor(QPalette::Window, Qt::white);
    menu.setPalette(own);
    menu.ensurePolished();
    EXPECT_EQ(menu.palette().color(QPalette::Window), QColor(Qt::white));
}

TEST(MenuLook, MenusMadeOnceItIsGoneAreLeftAlone)
{
    {
        const MenuLook look;
    }
    QLineEdit line;
    const std::unique_ptr<QMenu> menu(editMenuOf(line));
    EXPECT_NE(menu->palette().color(QPalette::Window), PanelPopover::ground());
}
