#include "DAVev/Markdown/MarkdownSettings.h"

#include "Platform/Runtime/Preferences.h"

#include <QFontDatabase>

#include <algorithm>

namespace tavrix {

namespace {

const QString previewThemeKey = QStringLiteral("tv.md.previewTheme");
const QString accentKey = QStringLiteral("tv.md.accent");
const QString sourceSizeKey = QStringLiteral("tv.md.srcFont");
const QString previewSizeKey = QStringLiteral("tv.md.prvFont");
const QString spacingKey = QStringLiteral("tv.md.lineSpacing");
const QString serifKey = QStringLiteral("tv.md.serif");
const QString schemeKey = QStringLiteral("tv.md.scheme");
const QString monoKey = QStringLiteral("tv.md.mono");
const QString tocKey = QStringLiteral("tv.md.toc");

const QString defaultAccent = QStringLiteral("#4EA3FF");
const QString systemMono = QStringLiteral("system");
constexpr double defaultSourceSize = 14;
constexpr double defaultPreviewSize = 15;
constexpr double defaultSpacing = 1.7;

// Raw values match case-sensitively; anything else is the first case.
template <typename Enum, std::size_t N>
Enum caseNamed(const std::optional<QString> &stored, const std::array<Enum, N> &cases)
{
    const auto found = std::find_if(cases.begin(), cases.end(), [&](Enum value) { return stored && *stored == MarkdownSettings::rawValue(value); });
    return found == cases.end() ? cases.front() : *found;
}

bool isAccentHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The standard unsigned parser: one optional "+", then hexadecimal digits only.
std::optional<quint32> parseAccentHex(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isAccentHexDigit))
        return std::nullopt;
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    return ok ? std::optional(value) : std::nullopt;
}

QStringView trimBlanks(QStringView text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

MarkdownSettings::MarkdownSettings(platform::Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_previewTheme(caseNamed(preferences.stringValue(previewThemeKey), allThemes))
    , m_accentHex(preferences.stringValue(accentKey).value_or(defaultAccent))
    , m_sourceFontSize(number(sourceSizeKey, defaultSourceSize))
    , m_previewFontSize(number(previewSizeKey, defaultPreviewSize))
    , m_lineSpacing(number(spacingKey, defaultSpacing))
    , m_previewSerif(preferences.boolOr(serifKey, false))
    , m_syntaxScheme(caseNamed(preferences.stringValue(schemeKey), allSchemes))
    , m_sourceMono(preferences.stringValue(monoKey).value_or(systemMono))
    , m_showTOC(preferences.boolOr(tocKey, false))
{
}

QString MarkdownSettings::rawValue(PreviewTheme theme)
{
    switch (theme) {
    case PreviewTheme::dark:
        return QStringLiteral("dark");
    case PreviewTheme::github:
        return QStringLiteral("github");
    case PreviewTheme::sepia:
        return QStringLiteral("sepia");
    case PreviewTheme::paper:
        return QStringLiteral("paper");
    }
    return {};
}

QString MarkdownSettings::rawValue(SyntaxScheme scheme)
{
    switch (scheme) {
    case SyntaxScheme::standard:
        return QStringLiteral("standard");
    case SyntaxScheme::monokai:
        return QStringLiteral("monokai");
    case SyntaxScheme::eyecare:
        return QStringLiteral("eyecare");
    }
    return {};
}

const QStringList &MarkdownSettings::monoFonts()
{
    static const QStringList fonts{systemMono, QStringLiteral("SF Mono"), QStringLiteral("Menlo"), QStringLiteral("Monaco"), QStringLiteral("Courier New")};
    return fonts;
}

const QStringList &MarkdownSettings::accentSwatches()
{
    static const QStringList swatches{defaultAccent,           QStringLiteral("#7C8CF8"), QStringLiteral("#5BD1A0"), QStringLiteral("#F2B45B"),
                                      QStringLiteral("#F26D6D"), QStringLiteral("#C77DFF"), QStringLiteral("#56C2C2"), QStringLiteral("#9AA0A6")};
    return swatches;
}

std::optional<QColor> MarkdownSettings::colorFromHex(const QString &text)
{
    QStringView digits = trimBlanks(text);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    QString six = digits.toString();
    if (six.size() == 3)
        six = QString(2, six[0]) + QString(2, six[1]) + QString(2, six[2]);
    if (six.size() != 6)
        return std::nullopt;
    const std::optional<quint32> value = parseAccentHex(six);
    if (!value)
        return std::nullopt;
    return QColor::fromRgbF(float(((*value >> 16) & 0xFF) / 255.0), float(((*value >> 8) & 0xFF) / 255.0), float((*value & 0xFF) / 255.0), 1);
}

double MarkdownSettings::number(const QString &key, double fallback) const
{
    if (const auto real = m_preferences.doubleValue(key))
        return *real;
    if (const auto whole = m_preferences.intValue(key))
        return double(*whole);
    return fallback;
}

// Stores, writes (equal values too), then announces.
template <typename Field, typename Signal>
void MarkdownSettings::assign(Field &field, const Field &value, const QString &key, platform::Preferences::Value stored, Signal signal)
{
    field = value;
    m_preferences.set(key, std::move(stored));
    emit(this->*signal)(value);
}

void MarkdownSettings::setPreviewTheme(PreviewTheme theme)
{
    assign(m_previewTheme, theme, previewThemeKey, rawValue(theme), &MarkdownSettings::previewThemeChanged);
}

void MarkdownSettings::setAccentHex(const QString &hex)
{
    assign(m_accentHex, hex, accentKey, hex, &MarkdownSettings::accentHexChanged);
}

void MarkdownSettings::setSourceFontSize(double size)
{
    assign(m_sourceFontSize, size, sourceSizeKey, size, &MarkdownSettings::sourceFontSizeChanged);
}

void MarkdownSettings::setPreviewFontSize(double size)
{
    assign(m_previewFontSize, size, previewSizeKey, size, &MarkdownSettings::previewFontSizeChanged);
}

void MarkdownSettings::setLineSpacing(double spacing)
{
    assign(m_lineSpacing, spacing, spacingKey, spacing, &MarkdownSettings::lineSpacingChanged);
}

void MarkdownSettings::setPreviewSerif(bool serif)
{
    assign(m_previewSerif, serif, serifKey, serif, &MarkdownSettings::previewSerifChanged);
}

void MarkdownSettings::setSyntaxScheme(SyntaxScheme scheme)
{
    assign(m_syntaxScheme, scheme, schemeKey, rawValue(scheme), &MarkdownSettings::syntaxSchemeChanged);
}

void MarkdownSettings::setSourceMono(const QString &name)
{
    assign(m_sourceMono, name, monoKey, name, &MarkdownSettings::sourceMonoChanged);
}

void MarkdownSettings::setShowTOC(bool show)
{
    assign(m_showTOC, show, tocKey, show, &MarkdownSettings::showTOCChanged);
}

QFont MarkdownSettings::sourceFont() const
{
    QFont font;
    if (m_sourceMono != systemMono && QFontDatabase::hasFamily(m_sourceMono)) {
        font.setFamily(m_sourceMono);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    // Points at the 96 dpi that device-independent pixels are defined against keep a fractional size.
    font.setPointSizeF(std::max(1.0, m_sourceFontSize) * 72.0 / 96.0);
    font.setWeight(QFont::Normal);
    return font;
}

QColor MarkdownSettings::accentColor() const
{
    return colorFromHex(m_accentHex).value_or(QColor::fromRgbF(0.31f, 0.64f, 1.0f, 1.0f));
}

QString MarkdownSettings::previewFontFamily() const
{
    return m_previewSerif ? QStringLiteral(R"(Georgia, "Songti SC", "Times New Roman", serif)")
                          : QStringLiteral(R"(-apple-system, "SF Pro Text", system-ui, sans-serif)");
}

void MarkdownSettings::resetDefaults()
{
    setPreviewTheme(PreviewTheme::dark);
    setAccentHex(defaultAccent);
    setSourceFontSize(defaultSourceSize);
    setPreviewFontSize(defaultPreviewSize);
    setLineSpacing(defaultSpacing);
    setPreviewSerif(false);
    setSyntaxScheme(SyntaxScheme::standard);
    setSourceMono(systemMono);
}

} // namespace tavrix
