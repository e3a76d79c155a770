#pragma once

#include "Platform/Runtime/Preferences.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tavrix {

enum class PreviewTheme { dark, github, sepia, paper };
enum class SyntaxScheme { standard, monokai, eyecare };

// The Markdown editor's appearance, one object shared by the editor, its panes and the form.
// Every assignment, equal values included, is announced and written to the preferences at once;
// a stored value of the wrong type or an unknown name reads as the default and stays stored
// until assigned. Nothing is clamped. Main thread only.
class MarkdownSettings : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<PreviewTheme, 4> allThemes{PreviewTheme::dark, PreviewTheme::github, PreviewTheme::sepia, PreviewTheme::paper};
    static constexpr std::array<SyntaxScheme, 3> allSchemes{SyntaxScheme::standard, SyntaxScheme::monokai, SyntaxScheme::eyecare};

    explicit MarkdownSettings(platform::Preferences &preferences, QObject *parent = nullptr);

    static QString rawValue(PreviewTheme theme);
    static QString rawValue(SyntaxScheme scheme);
    static QString labelKey(PreviewTheme theme) { return QStringLiteral("md.theme.") + rawValue(theme); }
    static QString labelKey(SyntaxScheme scheme) { return QStringLiteral("md.scheme.") + rawValue(scheme); }

    // The source fonts the form offers; "system" is the system's monospaced font.
    static const QStringList &monoFonts();
    // The accent colours the form offers; the first is the default.
    static const QStringList &accentSwatches();
    // "#RRGGBB", "RRGGBB" or "#RGB" with blanks around it, as sRGB with alpha 1.
    static std::optional<QColor> colorFromHex(const QString &text);

    PreviewTheme previewTheme() const { return m_previewTheme; }
    const QString &accentHex() const { return m_accentHex; }
    double sourceFontSize() const { return m_sourceFontSize; }
    double previewFontSize() const { return m_previewFontSize; }
    double lineSpacing() const { return m_lineSpacing; }
    bool previewSerif() const { return m_previewSerif; }
    SyntaxScheme syntaxScheme() const { return m_syntaxScheme; }
    const QString &sourceMono() const { return m_sourceMono; }
    bool showTOC() const { return m_showTOC; }

    void setPreviewTheme(PreviewTheme theme);
    void setAccentHex(const QString &hex);
    void setSourceFontSize(double size);
    void setPreviewFontSize(double size);
    void setLineSpacing(double spacing);
    void setPreviewSerif(bool serif);
    void setSyntaxScheme(SyntaxScheme scheme);
    void setSourceMono(const QString &name);
    void setShowTOC(bool show);

    // The source pane's font: `sourceMono` at `sourceFontSize` pixels, or the system's fixed
    // font when it is "system" or not installed.
    QFont sourceFont() const;
    QColor accentColor() const;
    // The CSS font-family list of the preview page.
    QString previewFontFamily() const;

    // Every value but `showTOC` back to its default, each written.
    void resetDefaults();

signals:
    void previewThemeChanged(tavrix::PreviewTheme theme);
    void accentHexChanged(const QString &hex);
    void sourceFontSizeChanged(double size);
    void previewFontSizeChanged(double size);
    void lineSpacingChanged(double spacing);
    void previewSerifChanged(bool serif);
    void syntaxSchemeChanged(tavrix::SyntaxScheme scheme);
    void sourceMonoChanged(const QString &name);
    void showTOCChanged(bool show);

private:
    double number(const QString &key, double fallback) const;
    template <typename Field, typename Signal>
    void assign(Field &field, const Field &value, const QString &key, platform::Preferences::Value stored, Signal signal);

    platform::Preferences &m_preferences;
    PreviewTheme m_previewTheme;
    QString m_accentHex;
    double m_sourceFontSize;
    double m_previewFontSize;
    double m_lineSpacing;
    bool m_previewSerif;
    SyntaxScheme m_syntaxScheme;
    QString m_sourceMono;
    bool m_showTOC;
};

} // namespace tavrix
