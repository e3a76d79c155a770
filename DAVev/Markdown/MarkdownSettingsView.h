#pragma once

#include "DAVev/Markdown/MarkdownSettings.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;

namespace tavrix {

class MDMiniSwitch;
class MDStepper;

// The appearance form: preview theme, accent, syntax colours, source font and sizes, line
// spacing and serif preview, with a reset. It keeps no state: every control shows and assigns a
// property of the shared settings, which store each change at once.
class MarkdownSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int formWidth = 300;
    static constexpr double spacingMinimum = 1.3;
    static constexpr double spacingMaximum = 2.4;
    static constexpr int sliderSteps = 1000; // per unit of line spacing

    explicit MarkdownSettingsView(MarkdownSettings &settings, QWidget *parent = nullptr);

    QAbstractButton &themeChip(PreviewTheme theme) const;
    QAbstractButton &schemeChip(SyntaxScheme scheme) const;
    QAbstractButton &swatch(int index) const { return *m_swatches.at(index); }
    QComboBox &fontPicker() const { return *m_fontPicker; }
    MDStepper &sourceSizeStepper() const { return *m_sourceSize; }
    MDStepper &previewSizeStepper() const { return *m_previewSize; }
    QLabel &spacingTitle() const { return *m_spacingTitle; }
    QSlider &spacingSlider() const { return *m_spacingSlider; }
    MDMiniSwitch &serifSwitch() const { return *m_serif; }
    QAbstractButton &resetButton() const { return *m_reset; }

private:
    QWidget *section(const QString &title, QWidget *content, QLabel **titleLabel = nullptr);
    template <typename Choice, std::size_t N>
    QWidget *makeChipRow(const std::array<Choice, N> &choices, std::function<Choice()> current, std::function<void(Choice)> choose,
                         QList<QAbstractButton *> &chips);
    QWidget *makeSwatches();
    QWidget *makeFontRow();
    QWidget *makeSpacingSlider();
    QWidget *makeSerifRow();
    QAbstractButton *makeChip(const QString &labelKey, std::function<bool()> marked, std::function<void()> choose);
    void refresh();

    MarkdownSettings &m_settings;
    QList<QAbstractButton *> m_themeChips;
    QList<QAbstractButton *> m_schemeChips;
    QList<QAbstractButton *> m_swatches;
    QComboBox *m_fontPicker = nullptr;
    MDStepper *m_sourceSize = nullptr;
    MDStepper *m_previewSize = nullptr;
    QLabel *m_spacingTitle = nullptr;
    QSlider *m_spacingSlider = nullptr;
    MDMiniSwitch *m_serif = nullptr;
    QAbstractButton *m_reset = nullptr;
};

} // namespace tavrix
