#include "DAVev/Panel/ToolPanelHost.h"

#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/KeyablePanelWindow.h"
#include "DAVev/Panel/LayoutReset.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelTransition.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "Platform/Desktop/DesktopSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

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
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, &ToolPanelHost::followLanguage);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ToolPanelHost::followFocus);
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
    else
        renewStaleContent();
    m_transition->show(*m_window, [this](QWidget &window) {
        m_chrome->fitScreen();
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
    // A menu up in front (a text field's edit menu) closes on its Escape, and nothing else does.
    if (qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        return false;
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

// A window of ours in front of the shown panel (a dialog it opened, the eyedropper's cover) that
// goes away leaves the keyboard with no window of the application: it comes back to the panel.
// A window still up that lost the keyboard to another application keeps it there. A popup (a
// field's completion list, a menu) holds the keyboard for the window it opened from, which has it
// again when the popup closes.
void ToolPanelHost::followFocus(QWindow *now)
{
    if (now && now->type() == Qt::Popup)
        return;
    const QPointer<QWindow> before = std::exchange(m_focusWindow, now);
    const bool beforeWasAnother = std::exchange(m_focusElsewhereInApp, now && m_window && now != m_window->windowHandle());
    watchFocusedWindow(m_focusElsewhereInApp ? now : nullptr);
    if (now || !beforeWasAnother || (before && before->isVisible()))
        return;
    takeKeyboardBack();
}

// The eyedropper's cover had the keyboard through a grab and is hidden, or deleted, with no
// focus change reported: its going is the sign.
void ToolPanelHost::watchFocusedWindow(QWindow *window)
{
    for (QMetaObject::Connection &connection : m_focusedWindowGoes)
        disconnect(connection);
    if (!window)
        return;
    m_focusedWindowGoes = {connect(window, &QWindow::visibleChanged, this,
                                   [this](bool visible) {
                                       if (!visible)
                                           takeKeyboardBack();
                                   }),
                           connect(window, &QObject::destroyed, this, &ToolPanelHost::takeKeyboardBack)};
}

void ToolPanelHost::takeKeyboardBack()
{
    watchFocusedWindow(nullptr);
    m_focusWindow = nullptr;
    m_focusElsewhereInApp = false;
    if (!isVisible())
        return;
    m_window->raise();
    m_window->activateWindow();
}

// Views look their texts up as they are made, so a new language makes the content anew: at once
// for a panel out of sight, at its next show for one in front, whose user is in the middle of
// something there.
void ToolPanelHost::followLanguage()
{
    if (!m_window)
        return;
    m_contentStale = true;
    if (!isVisible())
        renewStaleContent();
}

void ToolPanelHost::renewStaleContent()
{
    if (!m_contentStale)
        return;
    m_contentStale = false;
    PanelCardView *old = m_card;
    m_card = makeCard();
    delete m_window->layout()->replaceWidget(old, m_card);
    LayoutReset::discardLater(*old);
}

PanelCardView *ToolPanelHost::makeCard()
{
    PanelCardView::Options card{m_options.glassSize, m_options.cornerRadius, &platform::DesktopSettings::reduceMotion};
    return new PanelCardView(m_themeStore, m_chrome->presentation(), m_services.scheduler, m_makeContent(), card);
}

void ToolPanelHost::buildWindow()
{
    m_window = std::make_unique<KeyablePanelWindow>();
    m_window->resize(m_chrome->windowSize());
    m_card = makeCard();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_chrome->setWindow(m_window.get());
}

} // namespace tavrix
