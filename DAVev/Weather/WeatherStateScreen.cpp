#include "DAVev/Weather/WeatherStateScreen.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Weather/CityWeather.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrix {

namespace {

PanelPlainButton *textButton(const QString &title, double size, QFont::Weight weight, std::function<void()> action)
{
    auto *label = new PanelLabel(title, PanelText::font(size, weight), PanelInk::accent());
    auto *button = new PanelPlainButton(label, std::move(action));
    button->setText(title);
    return button;
}

PanelPlainButton *addCityButton(std::function<void()> action)
{
    auto *face = new QWidget;
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(6);
    row->addWidget(SymbolBadge::plain(QStringLiteral("plus"), 13, PanelInk::accent()));
    const QString title = L("weather.addCity");
    row->addWidget(new PanelLabel(title, PanelText::font(13, QFont::Medium), PanelInk::accent()));
    auto *button = new PanelPlainButton(face, std::move(action), PanelPlainButton::Fill{PanelInk::accentDim(), 1000});
    button->setText(title);
    return button;
}

} // namespace

WeatherStateScreen::WeatherStateScreen(int spacing)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addStretch();
}

void WeatherStateScreen::finish()
{
    static_cast<QVBoxLayout *>(layout())->addStretch();
}

QLabel *WeatherStateScreen::addMessage(const QString &text)
{
    auto *label = new PanelLabel(text, PanelText::font(13, QFont::Normal), PanelInk::secondary());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setContentsMargins(28, 0, 28, 0);
    layout()->addWidget(label);
    return label;
}

void WeatherStateScreen::addSymbol(const QString &symbol, double size)
{
    static_cast<QVBoxLayout *>(layout())
        ->addWidget(SymbolBadge::plain(symbol, size, PanelInk::tertiary()), 0, Qt::AlignHCenter);
}

WeatherStateScreen *WeatherStateScreen::hint(const QString &text, platform::Scheduler &scheduler)
{
    auto *screen = new WeatherStateScreen(6);
    auto *layout = static_cast<QVBoxLayout *>(screen->layout());
    layout->addWidget(new PanelSpinner(16, PanelInk::secondary(), scheduler), 0, Qt::AlignHCenter);
    auto *label = new PanelLabel(text, PanelText::font(12, QFont::Normal), PanelInk::tertiary());
    label->setAlignment(Qt::AlignHCenter);
    label->setContentsMargins(0, 10, 0, 0);
    layout->addWidget(label);
    screen->m_message = label;
    screen->finish();
    return screen;
}

WeatherStateScreen *WeatherStateScreen::failure(const QString &message, std::function<void()> retry)
{
    auto *screen = new WeatherStateScreen(12);
    screen->addSymbol(QStringLiteral("exclamationmark.triangle"), 28);
    screen->m_message = screen->addMessage(message);
    static_cast<QVBoxLayout *>(screen->layout())
        ->addWidget(textButton(L("common.refresh"), 13, QFont::Normal, std::move(retry)), 0, Qt::AlignHCenter);
    screen->finish();
    return screen;
}

WeatherStateScreen::NoPosition WeatherStateScreen::noPositionOf(const CityWeather &entry)
{
    if (entry.locationServiceMissing)
        return NoPosition::noService;
    return entry.locationDenied ? NoPosition::denied : NoPosition::noFix;
}

WeatherStateScreen *WeatherStateScreen::needsCity(NoPosition why, std::function<void()> addCity, LocationSettings settings)
{
    auto *screen = new WeatherStateScreen(14);
    auto *layout = static_cast<QVBoxLayout *>(screen->layout());
    screen->addSymbol(QStringLiteral("location.slash"), 30);
    const char *key = why == NoPosition::denied      ? "weather.locDenied"
                      : why == NoPosition::noService ? "weather.locNoService"
                                                     : "weather.needCity";
    screen->m_message = screen->addMessage(L(key));
    if (why == NoPosition::denied) {
        // No settings page to open here: the button shows what to do instead.
        screen->m_instructions = new PanelLabel(QString(), PanelText::font(11, QFont::Normal), PanelInk::tertiary());
        screen->m_instructions->setWordWrap(true);
        screen->m_instructions->setAlignment(Qt::AlignHCenter);
        screen->m_instructions->setContentsMargins(28, 0, 28, 0);
        screen->m_instructions->hide();
        QLabel *instructions = screen->m_instructions;
        layout->addWidget(textButton(L("weather.openLocSettings"), 12, QFont::Medium, [instructions, settings = std::move(settings)] {
                              const std::optional<QString> text = settings ? settings() : std::nullopt;
                              instructions->setText(text.value_or(QString()));
                              instructions->setVisible(text.has_value());
                          }),
                          0, Qt::AlignHCenter);
        layout->addWidget(screen->m_instructions);
    }
    layout->addWidget(addCityButton(std::move(addCity)), 0, Qt::AlignHCenter);
    screen->finish();
    return screen;
}

QString WeatherStateScreen::message() const
{
    return m_message ? m_message->text() : QString();
}

QList<QAbstractButton *> WeatherStateScreen::buttons() const
{
    return findChildren<QAbstractButton *>();
}

} // namespace tavrix
