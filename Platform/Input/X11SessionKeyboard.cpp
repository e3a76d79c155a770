#include "Platform/Input/X11SessionKeyboard.h"

#include "Platform/Desktop/XcbReply.h"

#include <xcb/xcbext.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>
// xkb.h names a member "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QByteArray>
#include <QtGlobal>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace tavrix::platform {

namespace {

constexpr std::uint8_t badAccess = 10;

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

X11SessionKeyboard::~X11SessionKeyboard()
{
    stop();
}

SessionKeyboard::StartResult X11SessionKeyboard::start(Callbacks callbacks)
{
    stop();
    if (!hasDisplay())
        return StartResult::noSession;
    m_callbacks = std::move(callbacks);
    const StartResult result = connect();
    if (result != StartResult::started) {
        disconnect();
        return result;
    }
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return result;
}

SessionKeyboard::StartResult X11SessionKeyboard::connect()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return StartResult::failed;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!xtest || !xtest->present)
        return StartResult::missingExtension;
    if (const StartResult raw = connectRaw(); raw != StartResult::started)
        return raw;
    if (!xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkbEventBase, nullptr))
        return StartResult::missingExtension;
    m_xkbDevice = xkb_x11_get_core_keyboard_device_id(m_connection);
    m_xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_xkbDevice < 0 || !m_xkbContext)
        return StartResult::failed;

    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY
        | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
        | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_KEY_ACTIONS;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = XCB_XKB_STATE_PART_GROUP_LOCK;
    details.stateDetails = XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_aux(m_connection, static_cast<xcb_xkb_device_spec_t>(m_xkbDevice), events, 0, 0,
                              mapParts, mapParts, &details);

    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(m_xkbContext, m_connection, m_xkbDevice,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return StartResult::failed;
    xkb_state *state = xkb_x11_state_new_from_device(keymap, m_connection, m_xkbDevice);
    m_lockedGroup = state ? static_cast<std::uint8_t>(xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LOCKED)) : 0;
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    m_keymapDirty = true;

    // Keys already held when we start (an Alt key, typically) count as down.
    if (auto held = adoptReply(xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr))) {
        for (int code = 0; code < 256; ++code)
            m_down[code] = (held->keys[code / 8] >> (code % 8)) & 1;
    }
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    xcb_flush(m_connection);
    return m_wakeFd < 0 ? StartResult::failed : StartResult::started;
}

// Raw events come on a connection of their own that never grabs: the server withholds raw
// events from the client whose grab is active, so every key released or pressed while a
// grabbed press waits for its verdict would be missing from the key state.
SessionKeyboard::StartResult X11SessionKeyboard::connectRaw()
{
    m_rawConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_rawConnection))
        return StartResult::failed;
    const xcb_query_extension_reply_t *xi = xcb_get_extension_data(m_rawConnection, &xcb_input_id);
    if (!xi || !xi->present)
        return StartResult::missingExtension;
    m_xiOpcode = xi->major_opcode;
    // Raw events that ignore other clients' grabs need XInput 2.1.
    auto version = adoptReply(xcb_input_xi_query_version_reply(
        m_rawConnection, xcb_input_xi_query_version(m_rawConnection, 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
        return StartResult::missingExtension;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } rawMask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_input_xi_select_events(m_rawConnection, m_root, 1, &rawMask.head);
    xcb_flush(m_rawConnection);
    return StartResult::started;
}

void X11SessionKeyboard::stop()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        m_thread.join();
    }
    disconnect();
}

void X11SessionKeyboard::disconnect()
{
    if (m_connection)
        xcb_disconnect(m_connection); // the server drops our grabs with the connection
    m_connection = nullptr;
    if (m_rawConnection)
        xcb_disconnect(m_rawConnection);
    m_rawConnection = nullptr;
    if (m_xkbContext)
        xkb_context_unref(m_xkbContext);
    m_xkbContext = nullptr;
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    m_wakeFd = -1;
    m_keymap.reset();
    m_grabs.clear();
    m_idleWaiters.clear();
    m_down.reset();
    m_freshPresses.fill({});
    std::lock_guard lock(m_mutex);
    m_pendingGrabs.reset();
    m_pendingIdle.clear();
}

void X11SessionKeyboard::setGrabs(std::vector<ChordGrab> chords, bool escape)
{
    {
        std::lock_guard lock(m_mutex);
        m_pendingGrabs = std::make_pair(std::move(chords), escape);
    }
    wake();
}

void X11SessionKeyboard::whenIdle(std::function<void()> done)
{
    {
        std::lock_guard lock(m_mutex);
        m_pendingIdle.push_back(std::move(done));
    }
    wake();
}

void X11SessionKeyboard::wake()
{
    if (m_wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void X11SessionKeyboard::run()
{
    pollfd fds[3] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0},
                     {xcb_get_file_descriptor(m_rawConnection), POLLIN, 0},
                     {m_wakeFd, POLLIN, 0}};
    while (true) {
        handleRawEvents();
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            handleEvent(event);
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection) || xcb_connection_has_error(m_rawConnection)) {
            if (m_callbacks.connectionLost)
                m_callbacks.connectionLost();
            return;
        }
        if (m_keymapDirty)
            reloadKeymap();
        if (!runCommands())
            return;
        serviceIdleWaiters();
        xcb_flush(m_connection);
        if (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
            handleEvent(event);
            std::free(event);
            continue;
        }
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            return;
        if (fds[2].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = read(m_wakeFd, &count, sizeof count);
        }
    }
}

bool X11SessionKeyboard::runCommands()
{
    std::optional<std::pair<std::vector<ChordGrab>, bool>> grabs;
    std::vector<std::function<void()>> idle;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        grabs.swap(m_pendingGrabs);
        idle.swap(m_pendingIdle);
    }
    if (grabs) {
        m_chords = std::move(grabs->first);
        m_escape = grabs->second;
        applyGrabs();
    }
    for (auto &done : idle) {
        const unsigned int sequence = xcb_get_input_focus(m_connection).sequence;
        m_idleWaiters.push_back({sequence, m_verdicts, std::move(done)});
    }
    return true;
}

void X11SessionKeyboard::serviceIdleWaiters()
{
    while (!m_idleWaiters.empty()) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (!xcb_poll_for_reply(m_connection, m_idleWaiters.front().sequence, &reply, &error))
            return;
        std::free(reply);
        std::free(error);
        // Everything the server sent before the reply is queued by now.
        while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
            handleEvent(event);
            std::free(event);
        }
        // A verdict given meanwhile lets go of the keys the keyboard held back for it; they
        // come after this reply, so the wait goes on until a round trip passes without one.
        IdleWaiter &waiter = m_idleWaiters.front();
        if (waiter.verdicts != m_verdicts) {
            waiter.sequence = xcb_get_input_focus(m_connection).sequence;
            waiter.verdicts = m_verdicts;
            xcb_flush(m_connection);
            return;
        }
        catchUpRawEvents();
        if (m_keymapDirty)
            reloadKeymap();
        auto done = std::move(m_idleWaiters.front().done);
        m_idleWaiters.erase(m_idleWaiters.begin());
        done();
    }
}

void X11SessionKeyboard::handleRawEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_rawConnection)) {
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == m_xiOpcode
            && (generic->event_type == XCB_INPUT_RAW_KEY_PRESS || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
            const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
            handleRawKey(raw->detail, generic->event_type == XCB_INPUT_RAW_KEY_PRESS,
                         raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT, raw->time);
        }
        std::free(event);
    }
}

// The raw events reach us on their own connection, so those the server sent before now may
// still be on their way; a round trip brings them all in.
void X11SessionKeyboard::catchUpRawEvents()
{
    std::free(xcb_get_input_focus_reply(m_rawConnection, xcb_get_input_focus(m_rawConnection), nullptr));
    handleRawEvents();
}

void X11SessionKeyboard::handleEvent(xcb_generic_event_t *event)
{
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        handleGrabbedPress(reinterpret_cast<const xcb_key_press_event_t *>(event));
    } else if (type == XCB_MAPPING_NOTIFY) {
        m_keymapDirty = true;
    } else if (type == m_xkbEventBase) {
        const std::uint8_t xkbType = event->pad0;
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
            m_keymapDirty = true;
        } else if (xkbType == XCB_XKB_STATE_NOTIFY) {
            const auto *state = reinterpret_cast<const xcb_xkb_state_notify_event_t *>(event);
            if (state->lockedGroup != m_lockedGroup) {
                m_lockedGroup = state->lockedGroup;
                m_keymapDirty = true;
            }
        }
    }
}

SessionKeyboard::KeyEvent::Kind X11SessionKeyboard::kindOf(std::uint32_t keycode) const
{
    const auto has = [keycode](const std::vector<std::uint32_t> &codes) {
        return std::find(codes.begin(), codes.end(), keycode) != codes.end();
    };
    if (has(m_keymap->altKeycodes(AltKey::left)))
        return KeyEvent::Kind::leftAlt;
    if (has(m_keymap->altKeycodes(AltKey::right)))
        return KeyEvent::Kind::rightAlt;
    return m_keymap->isModifierKey(keycode) ? KeyEvent::Kind::modifier : KeyEvent::Kind::key;
}

void X11SessionKeyboard::handleRawKey(std::uint32_t keycode, bool press, bool repeat, std::uint32_t time)
{
    if (keycode > 255 || !m_keymap)
        return;
    // The server's repeat flag, or a press of a key that is down already, marks a repeat.
    const bool autorepeat = press && (repeat || m_down[keycode]);
    m_down[keycode] = press;
    if (press && !autorepeat) {
        m_freshPresses[m_nextFreshPress] = {keycode, time};
        m_nextFreshPress = (m_nextFreshPress + 1) % m_freshPresses.size();
    }
    KeyEvent event;
    event.kind = kindOf(keycode);
    event.keyName = m_keymap->keyName(keycode);
    event.keysym = m_keymap->keysym(keycode);
    event.press = press;
    event.autorepeat = autorepeat;
    event.time = time;
    m_callbacks.decide(event);
}

bool X11SessionKeyboard::takeFreshPress(std::uint32_t keycode, std::uint32_t time)
{
    const auto found = std::find_if(m_freshPresses.begin(), m_freshPresses.end(), [&](const RawPress &press) {
        return press.keycode == keycode && press.time == time;
    });
    if (found == m_freshPresses.end())
        return false;
    *found = {};
    return true;
}

void X11SessionKeyboard::handleGrabbedPress(const xcb_key_press_event_t *press)
{
    if (!m_keymap)
        return;
    // The raw press of this key comes first, so the decision sees the key state it was
    // pressed in.
    catchUpRawEvents();
    KeyEvent event;
    event.kind = kindOf(press->detail);
    event.keyName = m_keymap->keyName(press->detail);
    event.keysym = m_keymap->keysym(press->detail);
    // A press carries the server time of its raw copy. Server autorepeat reaches the grab
    // without raw events, so a grabbed press with no fresh raw press of its own is a repeat.
    event.autorepeat = !takeFreshPress(press->detail, press->time);
    event.grabbed = true;
    event.time = press->time;
    const Verdict verdict = m_callbacks.decide(event);
    // Every grab is synchronous, so the keyboard waits for this answer. A swallowed press
    // also gives the keyboard back at once: its autorepeats then meet the passive grab again
    // and are replayed to the focused window.
    ++m_verdicts;
    if (verdict == Verdict::pass) {
        xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_KEYBOARD, press->time);
    } else {
        xcb_allow_events(m_connection, XCB_ALLOW_ASYNC_KEYBOARD, press->time);
        xcb_ungrab_keyboard(m_connection, press->time);
    }
    xcb_flush(m_connection);
}

void X11SessionKeyboard::reloadKeymap()
{
    m_keymapDirty = false;
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(m_xkbContext, m_connection, m_xkbDevice,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return;
    m_keymap = std::make_shared<const KeymapSnapshot>(keymap, m_lockedGroup);
    m_modifierMap.assign(8, {});
    if (auto map = adoptReply(xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection),
                                                        nullptr))) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < map->keycodes_per_modifier; ++i)
                if (const auto code = codes[modifier * map->keycodes_per_modifier + i])
                    m_modifierMap[modifier].push_back(code);
    }
    applyGrabs();
    if (m_callbacks.keymapChanged)
        m_callbacks.keymapChanged(m_keymap);
}

std::uint16_t X11SessionKeyboard::modifierMaskOf(const std::vector<std::uint32_t> &keycodes) const
{
    std::uint16_t mask = 0;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (std::uint32_t code : keycodes)
            if (std::find(m_modifierMap[modifier].begin(), m_modifierMap[modifier].end(), code)
                != m_modifierMap[modifier].end())
                mask |= static_cast<std::uint16_t>(1u << modifier);
    return mask;
}

// Only the difference goes to the server: a chord that stays is never let go for a moment,
// and a refusal is reported once, when the grab is first asked for.
void X11SessionKeyboard::applyGrabs()
{
    const std::vector<Grab> wanted = wantedGrabs();
    const auto among = [](const std::vector<Grab> &grabs, const Grab &grab) {
        return std::any_of(grabs.begin(), grabs.end(), [&](const Grab &g) { return g.sameKey(grab); });
    };
    for (const Grab &held : m_grabs)
        if (!among(wanted, held))
            xcb_ungrab_key(m_connection, held.keycode, m_root, held.modifiers);
    std::vector<PendingGrab> pending;
    for (const Grab &grab : wanted)
        if (!among(m_grabs, grab)) {
            const auto cookie = xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers, grab.keycode,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
            pending.push_back({cookie.sequence, grab.chord});
        }
    m_grabs = wanted;
    reportRefusals(pending);
}

std::vector<X11SessionKeyboard::Grab> X11SessionKeyboard::wantedGrabs() const
{
    std::vector<Grab> grabs;
    if (!m_keymap)
        return grabs;
    addChordGrabs(grabs);
    if (m_escape)
        addEscapeGrabs(grabs);
    return grabs;
}

// Caps Lock and Num Lock must not stop a chord, so each grab comes in every lock variant.
void X11SessionKeyboard::addGrab(std::uint32_t keycode, std::uint16_t modifiers, std::size_t chord,
                                 std::vector<Grab> &grabs) const
{
    const std::uint16_t numLock = modifierMaskOf(m_keymap->keycodesWithKeysym(XKB_KEY_Num_Lock));
    for (const std::uint16_t lock : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                     std::uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
        const Grab grab{static_cast<std::uint8_t>(keycode), static_cast<std::uint16_t>(modifiers | lock), chord};
        if (std::none_of(grabs.begin(), grabs.end(), [&](const Grab &g) { return g.sameKey(grab); }))
            grabs.push_back(grab);
    }
}

void X11SessionKeyboard::addChordGrabs(std::vector<Grab> &grabs) const
{
    const std::uint16_t leftMask = modifierMaskOf(m_keymap->altKeycodes(AltKey::left));
    const std::uint16_t rightMask = modifierMaskOf(m_keymap->altKeycodes(AltKey::right));
    const auto bothMask = static_cast<std::uint16_t>(leftMask | rightMask);
    for (std::size_t i = 0; i < m_chords.size(); ++i) {
        const ChordGrab &chord = m_chords[i];
        const std::uint32_t keycode = m_keymap->keycodeAt(chord.keyName);
        if (keycode == 0 || keycode > 255)
            continue;
        // Where both Alt keys set the same modifier (Alt_R is plain Alt) one grab serves
        // both layers and the verdict tells them apart.
        if (chord.left && leftMask)
            addGrab(keycode, leftMask, i, grabs);
        if (chord.right && rightMask)
            addGrab(keycode, rightMask, i, grabs);
        // Left Alt with AltGr held too sets both modifiers; such a press is a left chord.
        if (chord.left && leftMask && rightMask)
            addGrab(keycode, bothMask, i, grabs);
    }
}

// Escape with any modifiers. Not as AnyModifier: window managers grab Escape with some
// modifiers, and one such grab would make the server refuse all of ours.
void X11SessionKeyboard::addEscapeGrabs(std::vector<Grab> &grabs) const
{
    const std::uint16_t modifiers[] = {XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_1, XCB_MOD_MASK_4,
                                       XCB_MOD_MASK_5};
    for (std::uint32_t keycode : m_keymap->keycodesWithKeysym(XKB_KEY_Escape))
        for (unsigned subset = 0; subset < 32; ++subset) {
            std::uint16_t mask = 0;
            for (unsigned bit = 0; bit < 5; ++bit)
                if (subset & (1u << bit))
                    mask |= modifiers[bit];
            addGrab(keycode, mask, m_chords.size(), grabs);
        }
}

// The server answers a grab that another client holds with BadAccess.
void X11SessionKeyboard::reportRefusals(const std::vector<PendingGrab> &pending)
{
    std::vector<ChordGrab> refused;
    for (const PendingGrab &request : pending) {
        auto error = adoptReply(xcb_request_check(m_connection, xcb_void_cookie_t{request.sequence}));
        if (!error || error->error_code != badAccess || request.chord >= m_chords.size())
            continue;
        const ChordGrab &chord = m_chords[request.chord];
        if (std::find(refused.begin(), refused.end(), chord) == refused.end())
            refused.push_back(chord);
    }
    if (!refused.empty() && m_callbacks.grabsRefused)
        m_callbacks.grabsRefused(std::move(refused));
}

} // namespace tavrix::platform
