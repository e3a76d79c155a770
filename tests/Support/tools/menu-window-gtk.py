#!/usr/bin/python3
# A GTK 3 window whose menu bar carries the cheat sheet's test menus, published on the
# accessibility bus. It prints its window id once shown, and stays until it is ended.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401

GLib.set_prgname("Menus")
Gdk.set_program_class("Menus")

window = Gtk.Window(title="Menus")
accelerators = Gtk.AccelGroup()
window.add_accel_group(accelerators)


def command(menu, title, shortcut=None, submenu=None):
    item = Gtk.MenuItem.new_with_mnemonic(title)
    if shortcut:
        key, modifiers = Gtk.accelerator_parse(shortcut)
        item.add_accelerator("activate", accelerators, key, modifiers, Gtk.AccelFlags.VISIBLE)
    if submenu is not None:
        item.set_submenu(submenu)
    menu.append(item)
    return item


def menu(bar, title):
    items = Gtk.Menu()
    command(bar, title, submenu=items)
    return items


bar = Gtk.MenuBar()
file = menu(bar, "_File")
command(file, "_New", "<Primary>n")
command(file, "_Open…", "<Primary>o")
file.append(Gtk.SeparatorMenuItem())
command(file, "Save _As…", "<Primary><Shift>s")
command(file, "_Quit", "<Primary>q")
command(file, "P_roperties")

font = Gtk.Menu()
command(font, "_Bold", "<Primary>b")
command(menu(bar, "F_ormat"), "_Font", submenu=font)

level = menu(bar, "_Nested")
for title in ("First", "Second", "Third", "Fourth", "Fifth"):
    inner = Gtk.Menu()
    command(level, title, submenu=inner)
    level = inner
command(level, "Deep", "<Primary>5")
sixth = Gtk.Menu()
command(sixth, "Deeper", "<Primary>6")
command(level, "Sixth", submenu=sixth)

command(menu(bar, ""), "Under", "<Primary>u")

box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
box.pack_start(bar, False, False, 0)
box.pack_start(Gtk.Label(label="menus"), True, True, 0)
window.add(box)
window.set_default_size(480, 320)
window.move(40, 40)
window.connect("destroy", Gtk.main_quit)
window.show_all()
print(window.get_window().get_xid(), flush=True)
Gtk.main()
