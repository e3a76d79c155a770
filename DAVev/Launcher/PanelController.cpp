#include "DAVev/Launcher/PanelController.h"

#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/KeyCode.h"
#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Help/NotchPrefs.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/PanelTransition.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Settings/SettingsView.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Desktop/Screens.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

constexpr QSize settingsSize(870, 800);
// X11 keysyms of the two Option keys; AltGr (ISO_Level3_Shift) is the right one where the
// layout has it.
constexpr quint32 leftAltKeysym = 0xffe9;
constexpr quint32 rightAltKeysym = 0xffea;
constexpr quint32 altGrKeysym = 0xfe03;

QString tokenFromQtKey(int key)
{
    switch (key) {
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Down: return QStringLiteral("Down");
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_QuoteLeft: return QStringLiteral("`");
    default: break;
    }
    if (key > 0x20 && key < 0x7f) {
        const QString text{QChar(key)};
        return KeyCode::isValid(text) ? text : QString();
    }
    return {};
}

// The key's token: by the key's position where the session's keymap knows it, so that the
// keys of every layout answer as on a US keyboard; otherwise by Qt's key.
QString tokenFor(const QKeyEvent &event, const PanelController::Environment &environment)
{
    if (environment.tokenOfKey && event.nativeScanCode() != 0)
        if (const std::optional<QString> token = environment.tokenOfKey(event.nativeScanCode()))
            return *token;
    return tokenFromQtKey(event.key());
}

std::optional<LauncherModifier> optionLayer(const QKeyEvent &event)
{
    const quint32 keysym = event.nativeVirtualKey();
    if (keysym == leftAltKeysym || (keysym == 0 && event.key() == Qt::Key_Alt))
        return LauncherModifier::leftOption;
    if (keysym == rightAltKeysym || keysym == altGrKeysym || (keysym == 0 && event.key() == Qt::Key_AltGr))
        return LauncherModifier::rightOption;
    return std::nullopt;
}

QWidget *makeToolWindow(const QString &title)
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setWindowTitle(title);
    return window;
}

} // namespace

// Tells its owner when the watched window closes, in whatever way.
class PanelController::WindowCloseWatcher : public QObject {
public:
    WindowCloseWatcher(QWidget &window, std::function<void()> onClose) : QObject(&window), m_onClose(std::move(onClose))
    {
        window.installEventFilter(this);
    }

    void disarm() { m_onClose = nullptr; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close && m_onClose) {
            const auto onClose = std::exchange(m_onClose, nullptr);
            onClose();
        }
        return false;
    }

private:
    std::function<void()> m_onClose;
};

PanelController::PanelController(PanelSession &session, ThemeStore &themeStore, Neighbours neighbours, HotkeyPreferences &hotkeyPrefs,
                                 OnRun onRun, Environment environment, QObject *parent)
    : QObject(parent), m_session(session), m_themeStore(themeStore), m_neighbours(neighbours), m_hotkeyPrefs(hotkeyPrefs),
      m_onRun(std::move(onRun)), m_environment(std::move(environment)),
      m_ownNotchPrefs(std::make_unique<NotchPrefs>(m_environment.preferences)), m_notchPrefs(m_ownNotchPrefs.get()),
      m_chrome(std::make_unique<ScaledPanelChrome>(themeStore, KeyboardLayout::contentSize(), m_environment.screens)),
      m_transition(std::make_unique<PanelTransition>(m_chrome->presentation(), m_environment.scheduler))
{
    connect(&themeStore, &ThemeStore::panelScaleChanged, this, &PanelController::resizePanel);
    connect(&themeStore, &ThemeStore::isAdjustingScaleChanged, this, &PanelController::resizePanel);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { m_keyAtShow.clear(); });
}

PanelController::~PanelController()
{
    m_interaction.end(QStringLiteral("dismissed"));
    delete m_pickerWindow;
    delete m_settingsWindow;
    m_pickerLifecycle.end(QStringLiteral("dismissed"));
    m_settingsLifecycle.end(QStringLiteral("dismissed"));
    delete m_panel;
}

QSize PanelController::windowSize() const
{
    return windowSize(m_themeStore.isAdjustingScale() ? m_themeStore.adjustingScale() : m_themeStore.panelScale(),
                      ScaledPanelChrome::withShadow(m_panel));
}

QSize PanelController::windowSize(double scale, bool withShadow)
{
    return ScaledPanelChrome::windowSize(KeyboardLayout::contentSize(), scale, withShadow);
}

bool PanelController::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

QWidget &PanelController::ensurePanel()
{
    if (m_panel)
        return *m_panel;
    auto *window = new platform::FloatingWindow({platform::FloatingWindow::Level::floating, true, false, false, true});
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->resize(windowSize());

    KeyboardPanelView::Callbacks callbacks;
    const QPointer<PanelController> self(this);
    callbacks.keys.onRun = [self](const Binding &binding) {
        if (self)
            self->runFromView(binding);
    };
    callbacks.keys.onBindEmpty = [self](const QString &token) {
        if (self)
            self->presentBindingPicker(token);
    };
    callbacks.keys.onRebind = callbacks.keys.onBindEmpty;
    callbacks.keys.onDelete = [self](const QString &token) {
        if (self)
            self->m_session.currentStore().removeBinding(token);
    };
    callbacks.keys.onSwap = [self](const QString &a, const QString &b) {
        if (self)
            self->m_session.currentStore().swap(a, b);
    };
    callbacks.onOpenSettings = [self](SettingsSection section) {
        if (self)
            self->openSettings(section);
    };
    callbacks.onSwitch = [self](LauncherModifier layer) {
        if (self)
            self->m_session.setCurrent(layer);
    };
    callbacks.onRename = [self](LauncherModifier layer, const QString &name) {
        if (self)
            self->m_session.rename(layer, name);
    };
    callbacks.onRenameClosed = [self] {
        if (self)
            self->takeKeyboardBack();
    };
    callbacks.onQuit = [self] {
        if (self && self->m_onQuit)
            self->m_onQuit();
    };
    m_keyboard = new KeyboardPanelView(m_session, m_themeStore, m_environment.scheduler, callbacks);
    m_card = new PanelCardView(m_themeStore, m_chrome->presentation(), m_environment.scheduler, m_keyboard,
                               {std::nullopt, KeyboardPanelView::cornerRadius, [] { return false; }, true}, window);
    // Hidden most of the time, the launcher keeps only what its next pop-in draws from.
    connect(&m_chrome->presentation(), &PanelPresentation::visibleChanged, m_keyboard, [keyboard = m_keyboard.data()](bool visible) {
        if (!visible)
            keyboard->releaseBackdrop();
    });
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_panel = window;
    return *window;
}

void PanelController::show(std::optional<LauncherModifier> layer)
{
    if (layer)
        m_session.setCurrent(*layer);
    Log::event(QStringLiteral("panel"), QStringLiteral("show"));
    m_interaction.begin(QStringLiteral("visible"));
    m_focusRestore = m_environment.rememberFocus ? m_environment.rememberFocus() : FocusRestore();
    m_keyAtShow = QApplication::activeWindow();
    QWidget &panel = ensurePanel();
    m_chrome->fitScreen();
    if (!panel.isVisible())
        panel.resize(windowSize());
    m_chrome->center(panel);
    m_transition->show(panel, [](QWidget &window) {
        window.setWindowOpacity(1);
        window.show();
        window.raise();
        window.activateWindow();
    });
    installMonitors();
}

void PanelController::hide(bool restoreFocus)
{
    Log::event(QStringLiteral("panel"), QStringLiteral("hide"));
    m_interaction.end(QStringLiteral("dismissed"));
    FocusRestore focus = std::exchange(m_focusRestore, nullptr);
    if (!restoreFocus)
        focus = nullptr;
    closePicker();
    closeSettings();
    // Before the fade-out takes its picture of the card, which the next show then starts from.
    if (m_keyboard)
        m_keyboard->putKeysAtRest();
    m_transition->hide(m_panel, std::move(focus));
}

void PanelController::orderOutNow()
{
    m_transition->orderOutNow();
}

void PanelController::toggle(LauncherModifier layer)
{
    if (!isVisible()) {
        show(layer);
        return;
    }
    if (m_session.current() == layer)
        hide(true);
    else
        m_session.setCurrent(layer);
}

void PanelController::switchTo(LauncherModifier layer)
{
    m_session.setCurrent(layer);
}

void PanelController::rename(LauncherModifier layer, const QString &name)
{
    m_session.rename(layer, name);
}

void PanelController::runFromView(const Binding &binding)
{
    Log::event(QStringLiteral("run"), binding.chord.token + QStringLiteral(" → ") + binding.label);
    hide(false);
    if (m_onRun)
        m_onRun(binding);
}

void PanelController::installMonitors()
{
    const QPointer<PanelController> self(this);
    m_interaction.addGlobalMonitor({QEvent::MouseButtonPress}, [self](const QEvent &event) {
        const Qt::MouseButton button = static_cast<const QMouseEvent &>(event).button();
        if (self && (button == Qt::LeftButton || button == Qt::RightButton))
            self->handleOutsideClick();
    });
    m_interaction.addLocalMonitor({QEvent::KeyPress}, [self](QEvent &event) {
        return self && self->handleKey(static_cast<QKeyEvent &>(event));
    });
}

void PanelController::handleOutsideClick()
{
    if (isVisible() && m_suppressCount == 0)
        hide(false);
}

bool PanelController::handleKey(QKeyEvent &event)
{
    if (!isVisible() || m_suppressCount > 0)
        return false;
    if (!isKeyWindow(m_panel) || hasSheet(m_panel))
        return false;
    // An open menu (a key's, the account's) takes its arrows and Return itself; Escape still
    // closes the launcher, and the menu with it.
    if (QApplication::activePopupWidget() && event.key() != Qt::Key_Escape)
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (const auto layer = optionLayer(event)) {
        if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier)))
            m_session.setCurrent(*layer);
        return false;
    }
    const QString token = tokenFor(event, m_environment);
    if (event.key() == Qt::Key_Escape || token == QStringLiteral("`")) {
        handleEscape();
        return true;
    }
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || token.isEmpty())
        return false;
    const std::optional<Binding> binding = m_session.currentStore().binding(token);
    if (!binding)
        return false;
    hide(false);
    if (m_onRun)
        m_onRun(*binding);
    return true;
}

bool PanelController::handlesEscape() const
{
    return m_interaction.isActive() || m_pickerLifecycle.isActive() || m_settingsLifecycle.isActive();
}

bool PanelController::handleEscape()
{
    const auto closeWindow = [this](QWidget *window, const std::function<void()> &close) -> std::optional<bool> {
        if (!window || !window->isVisible())
            return std::nullopt;
        if ((!isKeyWindow(window) && applicationActive()) || hasSheet(window))
            return false;
        close();
        return true;
    };
    if (const auto handled = closeWindow(m_pickerWindow, [this] { closePicker(); }))
        return *handled;
    if (const auto handled = closeWindow(m_settingsWindow, [this] { closeSettings(); }))
        return *handled;
    if (!isVisible() || hasSheet(m_panel))
        return false;
    if (!isKeyWindow(m_panel) && !activationUnderWay() && applicationActive())
        return false;
    hide(true);
    return true;
}

bool PanelController::isKeyWindow(const QWidget *window) const
{
    return window && QApplication::activeWindow() == window;
}

// The session hands over an Escape as soon as it is pressed, the window system its activation of
// the launcher when the main thread gets to it: a main thread busy meanwhile (a long paste going
// in, say) meets the Escape first, while the panel the launcher replaces still counts as key.
bool PanelController::activationUnderWay() const
{
    return m_keyAtShow && QApplication::activeWindow() == m_keyAtShow;
}

bool PanelController::applicationActive() const
{
    if (m_environment.applicationActive)
        return m_environment.applicationActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool PanelController::hasSheet(const QWidget *window) const
{
    if (!window)
        return false;
    if (window == m_panel && m_keyboard && m_keyboard->renameDialog() && m_keyboard->renameDialog()->isVisible())
        return true;
    // A modal dialog in front (an open dialog of the picker) takes the Escape itself.
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->window() != window;
}

void PanelController::resizePanel()
{
    if (!m_panel)
        return;
    const QSize size = windowSize();
    const QRect frame = m_panel->geometry();
    if (frame.size() == size)
        return;
    QRect area = frame;
    const QList<platform::Screens::Screen> screens = m_environment.screens.screens();
    const auto holding = std::find_if(screens.begin(), screens.end(), [&](const auto &screen) { return screen.frame.contains(frame.center()); });
    if (holding != screens.end())
        area = holding->visibleFrame;
    else if (const auto main = m_environment.screens.mainScreen())
        area = main->visibleFrame;
    m_panel->setGeometry(QRect(platform::Screens::centredOrigin(area, size), size));
    m_panel->update();
}

void PanelController::presentBindingPicker(const QString &token)
{
    Log::event(QStringLiteral("picker"), QStringLiteral("open token=") + token);
    closePicker();
    m_pickerLifecycle.begin(QStringLiteral("visible"));
    ++m_suppressCount;
    const QList<AppEntry> apps = m_environment.installedApps ? m_environment.installedApps() : AppScanner::installedApps();

    const QPointer<PanelController> self(this);
    auto onPick = [self, token](const ActionRef &action, const QString &label) {
        if (!self)
            return;
        self->m_session.currentStore().bind(token, action, label);
        self->closePicker();
    };
    auto onCancel = [self] {
        if (self)
            self->closePicker();
    };
    QWidget *window = makeToolWindow(L(QStringLiteral("panel.bindWindow.title"), KeyCode::display(token)));
    auto *view = new BindingPickerView(token, apps, std::move(onPick), std::move(onCancel),
                                       m_environment.choose ? m_environment.choose : BindingPickerView::defaultChooser(), window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->setFixedSize(view->size());
    applyAppearance(*window);
    m_pickerWindow = window;
    m_pickerView = view;
    if (const auto area = m_environment.screens.visibleFrameUnderPointer())
        window->move(platform::Screens::centredOrigin(*area, window->size()));
    window->show();
    window->raise();
    window->activateWindow();
    watchClose(*window, m_pickerLifecycle, [self] {
        if (self)
            self->teardownPickerState();
    });
}

void PanelController::watchClose(QWidget &window, InteractionLifecycle &lifecycle, std::function<void()> teardown)
{
    QPointer<WindowCloseWatcher> watcher = new WindowCloseWatcher(window, std::move(teardown));
    // The cleanup may run from inside the watcher's own event filter: it is disarmed now and deleted later.
    lifecycle.track(InteractionLifecycle::ResourceKind::observer, [watcher] {
        if (watcher) {
            watcher->disarm();
            watcher->deleteLater();
        }
    });
}

void PanelController::closePicker()
{
    if (QWidget *window = m_pickerWindow) {
        window->close();
        window->deleteLater();
    }
    teardownPickerState();
}

void PanelController::teardownPickerState()
{
    const bool wasLive = m_pickerLifecycle.isActive();
    m_pickerLifecycle.end(QStringLiteral("dismissed"));
    if (wasLive)
        m_suppressCount = std::max(0, m_suppressCount - 1);
    if (m_pickerWindow)
        m_pickerWindow->deleteLater();
    m_pickerWindow = nullptr;
    m_pickerView = nullptr;
    if (wasLive)
        takeKeyboardBack();
}

// The window manager hands the keyboard to the application behind once a window the launcher
// opened goes; the launcher, unless it is going too, takes it back so that Escape still closes it.
void PanelController::takeKeyboardBack()
{
    if (!m_interaction.isActive() || !m_panel || !m_panel->isVisible())
        return;
    m_panel->raise();
    m_panel->activateWindow();
}

void PanelController::openSettings(SettingsSection section)
{
    m_settingsNav.setSection(section);
    if (!m_settingsWindow) {
        Log::event(QStringLiteral("settings"), QStringLiteral("open"));
        m_settingsLifecycle.begin(QStringLiteral("visible"));
        ++m_suppressCount;
        QWidget *window = makeToolWindow(QString());
        auto *view = new SettingsView({m_session, m_themeStore, m_neighbours.account, m_neighbours.authenticator, m_neighbours.clipboard,
                                       m_hotkeyPrefs, m_settingsNav, *m_notchPrefs, m_onToggleNotch, LocalizationManager::shared(),
                                       m_neighbours.calendar, m_neighbours.weather, m_environment.scheduler, DiagnosticsCenter::shared(),
                                       DiagnosticsExport::saveDialog()},
                                      window);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window->resize(settingsSize);
        applyAppearance(*window);
        m_settingsWindow = window;
        positionSettings(*window);
        const QPointer<PanelController> self(this);
        watchClose(*window, m_settingsLifecycle, [self] {
            if (self)
                self->teardownSettings();
        });
        m_settingsLifecycle.addLocalMonitor({QEvent::KeyPress}, [self](QEvent &event) {
            if (!self || static_cast<QKeyEvent &>(event).key() != Qt::Key_Escape || !self->isKeyWindow(self->m_settingsWindow) ||
                self->hasSheet(self->m_settingsWindow))
                return false;
            self->closeSettings();
            return true;
        });
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void PanelController::positionSettings(QWidget &window) const
{
    std::optional<QRect> area;
    const QList<platform::Screens::Screen> screens = m_environment.screens.screens();
    if (m_panel) {
        const QPoint centre = m_panel->geometry().center();
        for (const auto &screen : screens) {
            if (screen.frame.contains(centre)) {
                area = screen.visibleFrame;
                break;
            }
        }
    }
    if (!area) {
        if (const auto main = m_environment.screens.mainScreen())
            area = main->visibleFrame;
    }
    if (area)
        window.move(platform::Screens::centredOrigin(*area, window.size()));
}

void PanelController::closeSettings()
{
    if (QWidget *window = m_settingsWindow) {
        window->close();
        window->deleteLater();
    }
    teardownSettings();
}

void PanelController::teardownSettings()
{
    const bool wasLive = m_settingsLifecycle.isActive();
    m_settingsLifecycle.end(QStringLiteral("dismissed"));
    if (wasLive)
        m_suppressCount = std::max(0, m_suppressCount - 1);
    if (m_settingsWindow)
        m_settingsWindow->deleteLater();
    m_settingsWindow = nullptr;
    m_themeStore.setAdjustingScale(false);
    if (wasLive)
        takeKeyboardBack();
}

void PanelController::applyAppearance(QWidget &window) const
{
    if (!panel_theme::isDark(m_themeStore.theme()))
        return;
    window.setPalette(PanelInk::darkPalette());
}

} // namespace tavrix
