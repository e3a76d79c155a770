#include "DAVev/Markdown/MarkdownSettingsView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MDMiniSwitch.h"
#include "DAVev/Markdown/MDStepper.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

constexpr int swatchSide = 20;

QString sizeLabel(const QString &key, double size)
{
    return L(key) + QStringLiteral("  ") + QString::number(qint64(size));
}

QString spacingText(double spacing)
{
    return L(QStringLiteral("md.settings.lineSpacing")) + QStringLiteral("  ") + StringFormat::format(QStringLiteral("%.1f"), {spacing});
}

QHBoxLayout *settingsRow(QWidget *host, int spacing)
{
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

MarkdownSettingsView::MarkdownSettingsView(MarkdownSettings &settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    setFixedWidth(formWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(16);
    stack->addWidget(section(L(QStringLiteral("md.settings.theme")),
                             makeChipRow<PreviewTheme>(
                                 MarkdownSettings::allThemes, [this] { return m_settings.previewTheme(); },
                                 [this](PreviewTheme theme) { m_settings.setPreviewTheme(theme); }, m_themeChips)));
    stack->addWidget(section(L(QStringLiteral("md.settings.accent")), makeSwatches()));
    stack->addWidget(section(L(QStringLiteral("md.settings.scheme")),
                             makeChipRow<SyntaxScheme>(
                                 MarkdownSettings::allSchemes, [this] { return m_settings.syntaxScheme(); },
                                 [this](SyntaxScheme scheme) { m_settings.setSyntaxScheme(scheme); }, m_schemeChips)));
    stack->addWidget(makeFontRow());
    m_sourceSize = new MDStepper({10, 24}, [](double size) { return sizeLabel(QStringLiteral("md.settings.srcFont"), size); },
                                 [this](double size) { m_settings.setSourceFontSize(size); });
    m_previewSize = new MDStepper({11, 26}, [](double size) { return sizeLabel(QStringLiteral("md.settings.prvFont"), size); },
                                  [this](double size) { m_settings.setPreviewFontSize(size); });
    stack->addWidget(m_sourceSize);
    stack->addWidget(m_previewSize);
    stack->addWidget(section(QString(), makeSpacingSlider(), &m_spacingTitle));
    stack->addWidget(makeSerifRow());
    stack->addWidget(PanelRule::horizontal(PanelInk::hairline()));
    auto *reset = new PaintedButton(
        {formWidth - 32, 18},
        [](QPainter &painter, const QRectF &area, const QString &text) {
            painter.setFont(PanelText::font(12, QFont::Normal));
            painter.setPen(PanelInk::secondary());
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
        },
        [this] { m_settings.resetDefaults(); });
    reset->setText(L(QStringLiteral("md.settings.reset")));
    m_reset = reset;
    stack->addWidget(reset);

    connect(&settings, &MarkdownSettings::previewThemeChanged, this, &MarkdownSettingsView::refresh);
    connect(&settings, &MarkdownSettings::accentHexChanged, this, &MarkdownSettingsView::refresh);
    connect(&settings, &MarkdownSettings::sourceFontSizeChanged, this, &MarkdownSettingsView::refresh);
    connect(&settings, &MarkdownSettings::previewFontSizeChanged, this, &MarkdownSettingsView::refresh);
    connect(&settings, &MarkdownSettings::lineSpacingChanged, this, &MarkdownSettingsView::refresh);
    connect(&settings, &MarkdownSettings::previewSerifChanged, this, &MarkdownSettingsView::refresh);
    connect(&settings, &MarkdownSettings::syntaxSchemeChanged, this, &MarkdownSettingsView::refresh);
    connect(&settings, &MarkdownSettings::sourceMonoChanged, this, &MarkdownSettingsView::refresh);
    refresh();
}

QWidget *MarkdownSettingsView::section(const QString &title, QWidget *content, QLabel **titleLabel)
{
    auto *host = new QWidget;
    auto *stack = new QVBoxLayout(host);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    auto *label = new PanelLabel(title, PanelText::font(11, QFont::DemiBold), PanelInk::secondary());
    if (titleLabel)
        *titleLabel = label;
    stack->addWidget(label);
    stack->addWidget(content);
    return host;
}

QAbstractButton *MarkdownSettingsView::makeChip(const QString &labelKey, std::function<bool()> marked, std::function<void()> choose)
{
    const QFont font = PanelText::font(11, QFont::Normal);
    const QFontMetricsF metrics(font);
    const QString text = L(labelKey);
    auto *chip = new PaintedButton(
        {int(std::ceil(metrics.horizontalAdvance(text))) + 18, int(std::ceil(metrics.height())) + 10},
        [font, marked = std::move(marked)](QPainter &painter, const QRectF &area, const QString &label) {
            painter.setRenderHint(QPainter::Antialiasing);
            const QColor ground = marked() ? PanelInk::withOpacity(PanelInk::accent(), 0.28) : PanelInk::withOpacity(PanelInk::secondary(), 0.12);
            painter.fillPath(PanelShape::continuousRect(area, 6), ground);
            painter.setFont(font);
            painter.setPen(PanelInk::primary());
            painter.drawText(area, Qt::AlignCenter, label);
        },
        std::move(choose));
    chip->setText(text);
    return chip;
}

template <typename Choice, std::size_t N>
QWidget *MarkdownSettingsView::makeChipRow(const std::array<Choice, N> &choices, std::function<Choice()> current,
                                           std::function<void(Choice)> choose, QList<QAbstractButton *> &chips)
{
    auto *host = new QWidget;
    auto *row = settingsRow(host, 6);
    for (Choice choice : choices) {
        QAbstractButton *chip = makeChip(MarkdownSettings::labelKey(choice), [choice, current] { return current() == choice; },
                                         [choice, choose] { choose(choice); });
        row->addWidget(chip);
        chips.append(chip);
    }
    row->addStretch();
    return host;
}

QWidget *MarkdownSettingsView::makeSwatches()
{
    auto *host = new QWidget;
    auto *row = settingsRow(host, 8);
    for (const QString &hex : MarkdownSettings::accentSwatches()) {
        const QColor colour = MarkdownSettings::colorFromHex(hex).value_or(QColor(Qt::blue));
        auto *swatch = new PaintedButton(
            {swatchSide, swatchSide},
            [this, hex, colour](QPainter &painter, const QRectF &area, const QString &) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour);
                painter.drawEllipse(area);
                if (m_settings.accentHex().compare(hex, Qt::CaseInsensitive) != 0)
                    return;
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(PanelInk::white(0.85), 2));
                painter.drawEllipse(area.adjusted(1, 1, -1, -1));
            },
            [this, hex] { m_settings.setAccentHex(hex); });
        row->addWidget(swatch);
        m_swatches.append(swatch);
    }
    row->addStretch();
    return host;
}

QWidget *MarkdownSettingsView::makeFontRow()
{
    auto *host = new QWidget;
    auto *row = settingsRow(host, 8);
    row->addWidget(new PanelLabel(L(QStringLiteral("md.settings.mono")), PanelText::font(12, QFont::Normal), PanelInk::primary()));
    row->addStretch();
    m_fontPicker = new QComboBox;
    m_fontPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const QString &name : MarkdownSettings::monoFonts())
        m_fontPicker->addItem(name == MarkdownSettings::monoFonts().first() ? L(QStringLiteral("md.settings.systemFont")) : name, name);
    connect(m_fontPicker, &QComboBox::activated, this, [this](int index) { m_settings.setSourceMono(m_fontPicker->itemData(index).toString()); });
    row->addWidget(m_fontPicker);
    return host;
}

QWidget *MarkdownSettingsView::makeSpacingSlider()
{
    m_spacingSlider = new QSlider(Qt::Horizontal);
    m_spacingSlider->setRange(int(std::lround(spacingMinimum * sliderSteps)), int(std::lround(spacingMaximum * sliderSteps)));
    connect(m_spacingSlider, &QSlider::valueChanged, this, [this](int value) { m_settings.setLineSpacing(double(value) / sliderSteps); });
    return m_spacingSlider;
}

QWidget *MarkdownSettingsView::makeSerifRow()
{
    auto *host = new QWidget;
    auto *row = settingsRow(host, 8);
    m_serif = new MDMiniSwitch;
    connect(m_serif, &QAbstractButton::clicked, this, [this](bool on) { m_settings.setPreviewSerif(on); });
    row->addWidget(m_serif);
    row->addWidget(new PanelLabel(L(QStringLiteral("md.settings.serif")), PanelText::font(12, QFont::Normal), PanelInk::primary()));
    row->addStretch();
    return host;
}

QAbstractButton &MarkdownSettingsView::themeChip(PreviewTheme theme) const
{
    return *m_themeChips.at(qsizetype(std::find(MarkdownSettings::allThemes.begin(), MarkdownSettings::allThemes.end(), theme) - MarkdownSettings::allThemes.begin()));
}

QAbstractButton &MarkdownSettingsView::schemeChip(SyntaxScheme scheme) const
{
    return *m_schemeChips.at(qsizetype(std::find(MarkdownSettings::allSchemes.begin(), MarkdownSettings::allSchemes.end(), scheme) - MarkdownSettings::allSchemes.begin()));
}

void MarkdownSettingsView::refresh()
{
    for (QList<QAbstractButton *> *buttons : {&m_themeChips, &m_schemeChips, &m_swatches}) {
        for (QAbstractButton *button : *buttons)
            button->update();
    }
    m_fontPicker->setCurrentIndex(m_fontPicker->findData(m_settings.sourceMono()));
    m_sourceSize->setValue(m_settings.sourceFontSize());
    m_previewSize->setValue(m_settings.previewFontSize());
    m_spacingTitle->setText(spacingText(m_settings.lineSpacing()));
    const QSignalBlocker quiet(m_spacingSlider);
    m_spacingSlider->setValue(int(std::lround(m_settings.lineSpacing() * sliderSteps)));
    m_serif->setChecked(m_settings.previewSerif());
}

} // namespace tavrix
