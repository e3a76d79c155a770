/* Posts key events through XTest, exactly as asked and nothing else:
 *   tavrix-xtest-keys down:Alt_L down:a up:a up:Alt_L
 * Each argument is down:<keysym name> or up:<keysym name>, or down:#<keycode> for a key by its
 * position whatever the layout types on it. Used by the x11 tests because other drivers add
 * or drop modifier events of their own. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "tavrix-xtest-keys: cannot open the display\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const char *colon = strchr(argv[i], ':');
        if (!colon) {
            fprintf(stderr, "tavrix-xtest-keys: expected down:<key> or up:<key>, got %s\n", argv[i]);
            return 2;
        }
        const size_t length = (size_t)(colon - argv[i]);
        const int press = length == 4 && strncmp(argv[i], "down", 4) == 0;
        if (!press && !(length == 2 && strncmp(argv[i], "up", 2) == 0)) {
            fprintf(stderr, "tavrix-xtest-keys: expected down:<key> or up:<key>, got %s\n", argv[i]);
            return 2;
        }
        KeyCode keycode = 0;
        if (colon[1] == '#') {
            const long code = strtol(colon + 2, NULL, 10);
            keycode = code >= 8 && code <= 255 ? (KeyCode)code : 0;
        } else {
            const KeySym keysym = XStringToKeysym(colon + 1);
            keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        }
        if (keycode == 0) {
            fprintf(stderr, "tavrix-xtest-keys: no key for %s\n", colon + 1);
            return 2;
        }
        XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
