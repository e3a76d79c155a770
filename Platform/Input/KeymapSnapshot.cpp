#include "Platform/Input/KeymapSnapshot.h"

#include "Platform/Input/KeysymKeys.h"

#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbregistry.h>

#include <QByteArray>

#include <map>
#include <mutex>

namespace tavrix::platform {

namespace {

// Dead keys type nothing by themselves; the accent they stand for is what the layout offers.
QString spacingAccent(std::uint32_t keysym)
{
    static const std::map<std::uint32_t, char16_t> accents = {
        {XKB_KEY_dead_grave, u'`'},        {XKB_KEY_dead_acute, u'\u00B4'},   {XKB_KEY_dead_circumflex, u'^'},
        {XKB_KEY_dead_tilde, u'~'},        {XKB_KEY_dead_macron, u'\u00AF'},  {XKB_KEY_dead_breve, u'\u02D8'},
        {XKB_KEY_dead_abovedot, u'\u02D9'}, {XKB_KEY_dead_diaeresis, u'\u00A8'}, {XKB_KEY_dead_abovering, u'\u02DA'},
        {XKB_KEY_dead_doubleacute, u'\u02DD'}, {XKB_KEY_dead_caron, u'\u02C7'}, {XKB_KEY_dead_cedilla, u'\u00B8'},
        {XKB_KEY_dead_ogonek, u'\u02DB'},
    };
    const auto found = accents.find(keysym);
    return found == accents.end() ? QString() : QString(QChar(found->second));
}

// The registry's layouts are matched by the description that compiled keymaps carry as
// their layout name ("German", "English (US)").
QString lookUpInRegistry(const char *layoutDescription)
{
    rxkb_context *registry = rxkb_context_new(RXKB_CONTEXT_NO_FLAGS);
    if (!registry)
        return {};
    QString language;
    if (rxkb_context_parse_default_ruleset(registry)) {
        for (rxkb_layout *layout = rxkb_layout_first(registry); layout; layout = rxkb_layout_next(layout)) {
            const char *description = rxkb_layout_get_description(layout);
            if (!description || qstrcmp(description, layoutDescription) != 0)
                continue;
            if (rxkb_iso639_code *code = rxkb_layout_get_iso639_first(layout))
                language = QString::fromLatin1(rxkb_iso639_code_get_code(code));
            break;
        }
    }
    rxkb_context_unref(registry);
    return language;
}

// The parsed registry holds some 400 kB for the life of the process; only the answers are kept.
QString registryLanguage(const char *layoutDescription)
{
    if (!layoutDescription)
        return {};
    static std::mutex mutex;
    static std::map<QByteArray, QString> answers;
    std::lock_guard lock(mutex);
    const QByteArray description(layoutDescription);
    if (const auto found = answers.find(description); found != answers.end())
        return found->second;
    return answers.emplace(description, lookUpInRegistry(layoutDescription)).first->second;
}

std::vector<std::uint32_t> keycodesOfFirstKeysym(xkb_keymap *keymap, std::uint32_t layout,
                                              std::initializer_list<std::uint32_t> keysyms)
{
    std::vector<std::uint32_t> found;
    for (std::uint32_t keysym : keysyms) {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
            const xkb_keysym_t *syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, code, layout, 0, &syms) == 1 && syms[0] == keysym)
                found.push_back(code);
        }
        if (!found.empty())
            break;
    }
    return found;
}

} // namespace

std::shared_ptr<const KeymapSnapshot> KeymapSnapshot::fromNames(const QString &layouts, const QString &variants,
                                                                std::uint32_t layoutIndex)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context)
        return nullptr;
    const QByteArray layout = layouts.toUtf8();
    const QByteArray variant = variants.toUtf8();
    const xkb_rule_names names{"evdev", "pc105", layout.constData(), variant.constData(), ""};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    if (!keymap)
        return nullptr;
    return std::make_shared<const KeymapSnapshot>(keymap, layoutIndex);
}

KeymapSnapshot::KeymapSnapshot(xkb_keymap *keymap, std::uint32_t layoutIndex)
    : m_keymap(keymap)
    , m_layoutIndex(layoutIndex < xkb_keymap_num_layouts(keymap) ? layoutIndex : 0)
    , m_minKeycode(xkb_keymap_min_keycode(keymap))
{
    for (xkb_keycode_t code = m_minKeycode; code <= xkb_keymap_max_keycode(keymap); ++code) {
        const std::uint32_t plain = keysymAt(code, m_layoutIndex, 0);
        m_keysyms.push_back(plain ? plain : keysymAt(code, 0, 0));
        m_modifierKeys.push_back(KeysymKeys::isModifier(m_keysyms.back()));
        const char *name = xkb_keymap_key_get_name(keymap, code);
        m_keyNames.push_back(name ? QByteArray(name) : QByteArray());
    }
    m_leftAlt = keycodesOfFirstKeysym(keymap, m_layoutIndex, {XKB_KEY_Alt_L});
    m_rightAlt = keycodesOfFirstKeysym(keymap, m_layoutIndex, {XKB_KEY_Alt_R, XKB_KEY_ISO_Level3_Shift});
    m_layoutName = QByteArray(xkb_keymap_layout_get_name(keymap, m_layoutIndex));
    // The layout's language is asked for when a key types a letter beyond ASCII with an Alt key
    // held: the registry is read here, on the input thread, not later on the main thread.
    if (typesLettersBeyondAsciiWithAlt())
        language();
}

bool KeymapSnapshot::typesLettersBeyondAsciiWithAlt() const
{
    for (std::uint32_t code = m_minKeycode; code < m_minKeycode + m_keyNames.size(); ++code) {
        if (m_keyNames[code - m_minKeycode].isEmpty())
            continue;
        for (const AltKey side : {AltKey::left, AltKey::right}) {
            const QString typed = typedWithAlt(code, side);
            if (typed.size() == 1 && typed.at(0).unicode() > 127 && typed.at(0).isLetter())
                return true;
        }
    }
    return false;
}

QString KeymapSnapshot::language() const
{
    return registryLanguage(m_layoutName.isNull() ? nullptr : m_layoutName.constData());
}

KeymapSnapshot::~KeymapSnapshot()
{
    xkb_keymap_unref(m_keymap);
}

std::uint32_t KeymapSnapshot::keysymAt(std::uint32_t keycode, std::uint32_t layout, std::uint32_t level) const
{
    const xkb_keysym_t *syms = nullptr;
    return xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, level, &syms) == 1 ? syms[0] : 0;
}

QByteArray KeymapSnapshot::keyName(std::uint32_t keycode) const
{
    if (keycode < m_minKeycode || keycode - m_minKeycode >= m_keyNames.size())
        return {};
    return m_keyNames[keycode - m_minKeycode];
}

std::uint32_t KeymapSnapshot::keycodeAt(const QByteArray &keyName) const
{
    const xkb_keycode_t code = xkb_keymap_key_by_name(m_keymap, keyName.constData());
    return code == XKB_KEYCODE_INVALID ? 0 : code;
}

std::uint32_t KeymapSnapshot::keysym(std::uint32_t keycode) const
{
    if (keycode < m_minKeycode || keycode - m_minKeycode >= m_keysyms.size())
        return 0;
    return m_keysyms[keycode - m_minKeycode];
}

std::uint32_t KeymapSnapshot::firstGroupKeysym(std::uint32_t keycode) const
{
    return keysymAt(keycode, 0, 0);
}

std::vector<std::uint32_t> KeymapSnapshot::keycodesWithKeysym(std::uint32_t keysym) const
{
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < m_keysyms.size(); ++i)
        if (m_keysyms[i] == keysym)
            codes.push_back(m_minKeycode + static_cast<std::uint32_t>(i));
    return codes;
}

const std::vector<std::uint32_t> &KeymapSnapshot::altKeycodes(AltKey side) const
{
    return side == AltKey::left ? m_leftAlt : m_rightAlt;
}

bool KeymapSnapshot::isModifierKey(std::uint32_t keycode) const
{
    return keycode >= m_minKeycode && keycode - m_minKeycode < m_modifierKeys.size()
        && m_modifierKeys[keycode - m_minKeycode];
}

std::uint32_t KeymapSnapshot::levelOf(std::uint32_t keycode, std::uint32_t heldKeycode) const
{
    xkb_state *state = xkb_state_new(m_keymap);
    xkb_state_update_mask(state, 0, 0, 0, 0, 0, m_layoutIndex);
    if (heldKeycode)
        xkb_state_update_key(state, heldKeycode, XKB_KEY_DOWN);
    const std::uint32_t level = xkb_state_key_get_level(state, keycode, m_layoutIndex);
    xkb_state_unref(state);
    return level;
}

QString KeymapSnapshot::typedWithAlt(std::uint32_t keycode, AltKey side) const
{
    const auto &altKeys = altKeycodes(side);
    if (altKeys.empty())
        return {};
    const std::uint32_t level = levelOf(keycode, altKeys.front());
    if (level == levelOf(keycode, 0) || level == XKB_LEVEL_INVALID)
        return {};
    const std::uint32_t keysym = keysymAt(keycode, m_layoutIndex, level);
    char utf8[16] = {};
    if (xkb_keysym_to_utf8(keysym, utf8, sizeof utf8) > 1)
        return QString::fromUtf8(utf8);
    return spacingAccent(keysym);
}

} // namespace tavrix::platform
