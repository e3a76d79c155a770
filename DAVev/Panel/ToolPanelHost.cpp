#include "DAVev/Panel/ToolPanelHost.h"

#include "DAVev/Panel/KeyablePanelWindow.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelTransition.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "Platform/Desktop/DesktopSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tavrix {

ToolPanelHost::ToolPanelHost(ThemeStore &themeStore, Options options, Services services, std::function<QWidget *()> makeContent,
                             QObject *parent)
    : QObject(parent)
    , m_themeStore(themeStore)
    , m_options(std::move(options))
    , m_services(std::move(services))
    , m_makeContent(std::move(makeContent))
    , m_chrome(std::make_unique<ScaledPanelChrome>(themeStore, m_options.baseSize, m_services.screens))
    , m_transition(std::make_unique<PanelTransition>(m_chrome->presentation(), m_services.scheduler))
    , m_interaction(m_options.interactionId)
{
}

ToolPanelHost::~ToolPanelHost()
{
    m_interaction.end(QStringLiteral("dismissed"));
}

QWidget *ToolPanelHost::window() const
{
    return m_window.get();
}

bool ToolPanelHost::isVisible() const
{
    return m_window && m_window->isVisible();
}

void ToolPanelHost::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

void ToolPanelHost::show()
{
    m_interaction.begin(QStringLiteral("visible"));
    m_focusRestore = m_services.rememberFocus ? m_services.rememberFocus() : std::function<void()>{};
    if (!m_window)
        buildWindow();
    m_transition->show(*m_window, [this](QWidget &window) {
        if (!window.isVisible())
            window.resize(m_chrome->windowSize());
        m_chrome->center(window);
        window.setWindowOpacity(1);
        window.show();
        window.raise();
        window.activateWindow();
    });
    watchKeys();
}

void ToolPanelHost::hide(bool restoreFocus)
{
    m_interaction.end(QStringLiteral("dismissed"));
    m_transition->hide(m_window.get(), [self = QPointer(this), restoreFocus] {
        if (!self)
            return;
        const std::function<void()> focus = std::exchange(self->m_focusRestore, {});
        if (restoreFocus && focus)
            focus();
    });
}

void ToolPanelHost::stepAside()
{
    if (m_window)
        m_window->hide();
}

void ToolPanelHost::comeBack()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ToolPanelHost::watchKeys()
{
    m_interaction.addLocalMonitor({QEvent::KeyPress}, [self = QPointer(this)](QEvent &event) {
        return self && self->handleKey(static_cast<QKeyEvent &>(event));
    });
}

bool ToolPanelHost::handleKey(QKeyEvent &event)
{
    // A dialog in front of the panel (an open dialog it ran) answers its own keys.
    const QWidget *modal = QApplication::activeModalWidget();
    const bool ownDialog = modal && m_options.escapeOverOwnDialogs && event.key() == Qt::Key_Escape && modal->parentWidget()
                           && modal->parentWidget()->window() == m_window.get();
    if (!isVisible() || (modal && modal->window() != m_window.get() && !ownDialog))
        return false;
    if (event.key() != Qt::Key_Escape)
        return m_keyHandler && m_keyHandler(event);
    if (m_options.escapeInTextField == EscapeInTextField::toField && textFieldFocused(m_window.get()))
        return false;
    if (m_escapeHandler)
        return m_escapeHandler();
    hide(true);
    return true;
}

bool ToolPanelHost::textFieldFocused(const QWidget *window)
{
    // Line edits, text edits and editable spin and combo boxes take typed text; labels and
    // read-only text views do not.
    const QWidget *focus = QApplication::focusWidget();
    return focus && window && focus->window() == window && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

void ToolPanelHost::buildWindow()
{
    m_window = std::make_unique<KeyablePanelWindow>();
    m_window->resize(m_chrome->windowSize());
    PanelCardView::Options card{m_options.glassSize, m_options.cornerRadius, &platform::DesktopSettings::reduceMotion};
    m_card = new PanelCardView(m_themeStore, m_chrome->presentation(), m_services.scheduler, m_makeContent(), card);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_chrome->setWindow(m_window.get());
}

} // namespace tavrix
