/* Takes a selection with the given targets and serves them until another client takes it:
 *   tavrix-clipboard-owner [--primary] [--requests N] UTF8_STRING=first x-kde-passwordManagerHint=secret
 * Prints "owned" once it owns the selection, "served <target>" after each conversion it
 * answered (TARGETS included) and "lost" when the selection went to someone else; then it
 * exits. With --requests it answers N requests of any target and then exits while still
 * owning the selection, as `xclip -loops` does. With --read <target> it prints what CLIPBOARD's owner gives for that target;
 * --read-primary <target> asks PRIMARY's owner. With --silent it takes both CLIPBOARD and PRIMARY
 * and answers no request, as a program that hangs does, until it is killed. With --refusing it
 * takes CLIPBOARD and refuses every request, TARGETS too, as a program tearing down its offer
 * may, until it is killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { maxTargets = 16 };

static Atom atom(Display *display, const char *name)
{
    return XInternAtom(display, name, False);
}

/* Prints the property and deletes it; returns how many bytes it held and its type. */
static unsigned long printProperty(Display *display, Window window, Atom property, Atom *type)
{
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    XGetWindowProperty(display, window, property, 0, 1L << 26, True, AnyPropertyType, type, &format, &count, &after, &data);
    if (!data)
        return 0;
    if (*type != atom(display, "INCR"))
        fwrite(data, 1, count * (unsigned long)(format / 8), stdout);
    XFree(data);
    return count;
}

static int readSelection(Display *display, Window window, Atom selection, const char *target)
{
    const Atom property = atom(display, "TAVRIX_READ");
    XSelectInput(display, window, PropertyChangeMask);
    XConvertSelection(display, selection, atom(display, target), property, window, CurrentTime);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionNotify)
            continue;
        if (event.xselection.property == None)
            return 1;
        Atom type;
        printProperty(display, window, property, &type);
        if (type != atom(display, "INCR"))
            return 0;
        /* Each increment arrives as a new value of the property; an empty one ends it. */
        for (;;) {
            XNextEvent(display, &event);
            if (event.type != PropertyNotify || event.xproperty.atom != property || event.xproperty.state != PropertyNewValue)
                continue;
            if (printProperty(display, window, property, &type) == 0)
                return 0;
        }
    }
}

/* The value of an argument: itself, or the contents of the file it names after "@". */
static char *valueOf(char *argument)
{
    if (argument[0] != '@')
        return argument;
    FILE *file = fopen(argument + 1, "rb");
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char *contents = malloc((size_t)size + 1);
    if (contents && fread(contents, 1, (size_t)size, file) == (size_t)size)
        contents[size] = '\0';
    fclose(file);
    return contents;
}

static void refuse(Display *display, const XSelectionRequestEvent *request)
{
    XSelectionEvent reply = {SelectionNotify, 0, True, display, request->requestor, request->selection, request->target, None,
                             request->time};
    XSendEvent(display, request->requestor, False, 0, (XEvent *)&reply);
    XFlush(display);
}

/* Takes CLIPBOARD, and PRIMARY too when `withPrimary`, and never serves them: each request is
 * refused when `refusing`, else left unanswered. Runs until killed. */
static void holdUnanswered(Display *display, Window window, int withPrimary, int refusing)
{
    XSetSelectionOwner(display, atom(display, "CLIPBOARD"), window, CurrentTime);
    if (withPrimary)
        XSetSelectionOwner(display, XA_PRIMARY, window, CurrentTime);
    XSync(display, False);
    printf("owned\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (refusing && event.type == SelectionRequest)
            refuse(display, &event.xselectionrequest);
    }
}

static void answer(Display *display, const XSelectionRequestEvent *request, const Atom *targets, char **values, int count)
{
    XSelectionEvent reply = {SelectionNotify, 0, True, display, request->requestor, request->selection, request->target, None,
                             request->time};
    const Atom property = request->property == None ? request->target : request->property;
    if (request->target == atom(display, "TARGETS")) {
        Atom offered[maxTargets + 1];
        offered[0] = atom(display, "TARGETS");
        memcpy(offered + 1, targets, sizeof(Atom) * (size_t)count);
        XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char *)offered, count + 1);
        reply.property = property;
    }
    for (int i = 0; i < count; ++i) {
        if (request->target != targets[i])
            continue;
        XChangeProperty(display, request->requestor, property, targets[i], 8, PropModeReplace, (unsigned char *)values[i],
                        (int)strlen(values[i]));
        reply.property = property;
    }
    XSendEvent(display, request->requestor, False, 0, (XEvent *)&reply);
    XFlush(display);
    if (reply.property != None) {
        char *name = XGetAtomName(display, request->target);
        printf("served %s\n", name);
        fflush(stdout);
        XFree(name);
    }
}

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "tavrix-clipboard-owner: cannot open the display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const int primaryRead = argc == 3 && strcmp(argv[1], "--read-primary") == 0;
    if (argc == 3 && (primaryRead || strcmp(argv[1], "--read") == 0)) {
        const int status = readSelection(display, window, primaryRead ? XA_PRIMARY : atom(display, "CLIPBOARD"), argv[2]);
        XCloseDisplay(display);
        return status;
    }

    if (argc == 2 && strcmp(argv[1], "--refusing") == 0)
        holdUnanswered(display, window, 0, 1);
    if (argc == 2 && strcmp(argv[1], "--silent") == 0)
        holdUnanswered(display, window, 1, 0);

    int first = 1;
    Atom selection = atom(display, "CLIPBOARD");
    if (argc > first && strcmp(argv[first], "--primary") == 0) {
        selection = XA_PRIMARY;
        ++first;
    }
    long requests = -1;
    if (argc > first + 1 && strcmp(argv[first], "--requests") == 0) {
        requests = strtol(argv[first + 1], NULL, 10);
        first += 2;
    }
    Atom targets[maxTargets];
    char *values[maxTargets];
    int count = 0;
    for (int i = first; i < argc && count < maxTargets; ++i) {
        char *equals = strchr(argv[i], '=');
        if (!equals) {
            fprintf(stderr, "tavrix-clipboard-owner: expected TARGET=VALUE, got %s\n", argv[i]);
            return 2;
        }
        *equals = '\0';
        targets[count] = atom(display, argv[i]);
        values[count] = valueOf(equals + 1);
        if (!values[count]) {
            fprintf(stderr, "tavrix-clipboard-owner: cannot read %s\n", equals + 2);
            return 2;
        }
        ++count;
    }
    XSetSelectionOwner(display, selection, window, CurrentTime);
    if (XGetSelectionOwner(display, selection) != window) {
        fprintf(stderr, "tavrix-clipboard-owner: could not take the selection\n");
        return 1;
    }
    printf("owned\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            answer(display, &event.xselectionrequest, targets, values, count);
            if (requests > 0 && --requests == 0) {
                printf("left\n");
                fflush(stdout);
                XCloseDisplay(display);
                return 0;
            }
        } else if (event.type == SelectionClear) {
            break;
        }
    }
    printf("lost\n");
    fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
