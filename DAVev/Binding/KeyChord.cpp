#include "DAVev/Binding/KeyChord.h"

#include "DAVev/Binding/KeyCode.h"
#include "DAVev/Core/JsonReader.h"

namespace tavrix {

KeyChord KeyChord::optionOnly(QString token)
{
    return {std::move(token), false, true, false, false};
}

bool KeyChord::isValid() const
{
    return KeyCode::isValid(token);
}

quint32 KeyChord::keyCode() const
{
    return KeyCode::carbonCode(token).value_or(0);
}

quint32 KeyChord::carbonModifiers() const
{
    return (control ? 0x1000u : 0u) | (option ? 0x800u : 0u) | (shift ? 0x200u : 0u) | (command ? 0x100u : 0u);
}

QString KeyChord::displayString() const
{
    return modifierGlyphs(control, option, shift, command) + KeyCode::display(token);
}

QString KeyChord::modifierGlyphs(bool control, bool option, bool shift, bool command)
{
    QString text;
    if (control)
        text += QStringLiteral("⌃");
    if (option)
        text += QStringLiteral("⌥");
    if (shift)
        text += QStringLiteral("⇧");
    if (command)
        text += QStringLiteral("⌘");
    return text;
}

nlohmann::json KeyChord::toJson() const
{
    return {
        {"token", token.toStdString()}, {"control", control}, {"option", option},
        {"shift", shift},               {"command", command},
    };
}

KeyChord KeyChord::fromJson(const JsonReader &reader)
{
    return {
        reader.string("token"),  reader.boolean("control"), reader.boolean("option"),
        reader.boolean("shift"), reader.boolean("command"),
    };
}

} // namespace tavrix
