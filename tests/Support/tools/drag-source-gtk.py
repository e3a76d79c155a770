#!/usr/bin/python3
# Another application to drag from: a GTK 3 window that starts a drag when pressed and moved.
#   drag-source-gtk.py --uri <url> [--uri <url>]...   offers the URLs as text/uri-list alone,
#   drag-source-gtk.py --text <text>                  offers the text as plain text alone,
# as file managers and editors do. The window sits at the screen's top-left corner, away from
# the centred panels, and prints "shown" once it is on screen; during a drag "over copy" (or
# "over none") each time the target under the pointer answers otherwise than before; after
# it "dropped copy" when a target took the drop, "dropped none" when none did. It stays until
# it is ended.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

URI_LIST = 0
TEXT = 1


def say(line):
    print(line, flush=True)


def parse(arguments):
    uris, text = [], None
    pairs = zip(arguments[0::2], arguments[1::2])
    for flag, value in pairs:
        if flag == "--uri":
            uris.append(value)
        elif flag == "--text":
            text = value
        else:
            sys.exit("drag-source-gtk.py: expected --uri <url> or --text <text>, got " + flag)
    if len(arguments) % 2 or (not uris and text is None):
        sys.exit("drag-source-gtk.py: expected --uri <url> or --text <text>")
    return uris, text


uris, text = parse(sys.argv[1:])
window = Gtk.Window(title="Drag source")
window.set_default_size(120, 120)
window.set_resizable(False)
window.move(40, 40)
area = Gtk.EventBox()
area.add(Gtk.Label(label="drag"))
window.add(area)

targets = Gtk.TargetList.new([])
if uris:
    targets.add(Gdk.Atom.intern("text/uri-list", False), 0, URI_LIST)
else:
    targets.add_text_targets(TEXT)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
area.drag_source_set_target_list(targets)


def data_get(_widget, _context, selection, info, _time):
    if info == URI_LIST:
        selection.set_uris(uris)
    else:
        selection.set_text(text, -1)


drag = {"failed": False}


def begin(_widget, context):
    def changed(changed_context, _action):
        say("over copy" if changed_context.get_selected_action() & Gdk.DragAction.COPY else "over none")

    context.connect("action-changed", changed)
    drag["failed"] = False


def failed(_widget, _context, _result):
    drag["failed"] = True
    return True


def end(_widget, _context):
    say("dropped none" if drag["failed"] else "dropped copy")


area.connect("drag-data-get", data_get)
area.connect("drag-begin", begin)
area.connect("drag-failed", failed)
area.connect("drag-end", end)
window.connect("map-event", lambda *_: say("shown"))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
