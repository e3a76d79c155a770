#include "DAVev/Favorites/BookmarkCapturePanelController.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/BookmarkCaptureForm.h"
#include "DAVev/Favorites/BookmarkCaptureView.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "Platform/Runtime/Scheduler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace tavrix {

BookmarkCapturePanelController::BookmarkCapturePanelController(FavoritesStore &store, ThemeStore &themeStore, Services services,
                                                               Callbacks callbacks, QObject *parent)
    : ToolPanelController(themeStore,
                          {QStringLiteral("panel.bookmarkCapture"), baseSize, cornerRadius, BookmarkCaptureView::contentSize},
                          services.host, parent)
    , m_store(store)
    , m_services(std::move(services))
    , m_callbacks(std::move(callbacks))
{
    // Escape closes also while a field or a menu has the keys; the menus close with the panel.
    host().setEscapeHandler([self = QPointer(this)] {
        if (self)
            self->hide(true);
        return true;
    });
    host().setKeyHandler([self = QPointer(this)](QKeyEvent &event) { return self && self->handleKey(event); });
}

BookmarkCapturePanelController::~BookmarkCapturePanelController()
{
    m_prefill.end(QStringLiteral("dismissed"));
}

QWidget *BookmarkCapturePanelController::makeView()
{
    const auto weak = [self = QPointer(this)](auto step) {
        return [self, step](auto... arguments) {
            if (self)
                step(*self, arguments...);
        };
    };
    m_view = new BookmarkCaptureView(
        m_model, m_store, m_services.host.scheduler,
        {
            .onSave = weak([](BookmarkCapturePanelController &self) { self.commit(); }),
            .onClose = weak([](BookmarkCapturePanelController &self) { self.hide(true); }),
            .onShowFavorites = weak([](BookmarkCapturePanelController &self) { self.m_callbacks.onShowFavorites(); }),
            .onImport = weak([](BookmarkCapturePanelController &self, BookmarkBrowser browser) { self.m_callbacks.onImport(browser); }),
            .onSync = weak([](BookmarkCapturePanelController &self, FavoritesSync::Mode mode) { self.m_callbacks.onSync(mode); }),
        });
    return m_view;
}

void BookmarkCapturePanelController::show()
{
    const std::optional<platform::ActiveApplication> front = m_services.frontmost();
    m_prefill.end(QStringLiteral("restarted"));
    ToolPanelController::show();
    m_model.prepare(std::nullopt);
    setUrlPlaceholder(QStringLiteral("bookmark.url"));
    m_view->appear();
    if (front && BrowserURLReader::isSupported(front->identifier()))
        startPrefill(*front);
}

void BookmarkCapturePanelController::hide(bool restoreFocus)
{
    m_prefill.end(QStringLiteral("cancelled"));
    if (m_view)
        m_view->closeTransient();
    ToolPanelController::hide(restoreFocus);
}

// Return anywhere but in a field is the default button's; a field's Return is its own. A
// field hidden under the keys (the new group's, once confirmed) is no field.
bool BookmarkCapturePanelController::handleKey(QKeyEvent &event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    const QWidget *focus = QApplication::focusWidget();
    if (ToolPanelHost::textFieldFocused(window()) && focus->isVisible())
        return false;
    if (m_model.canSave())
        commit();
    return true;
}

void BookmarkCapturePanelController::commit()
{
    const QString url = m_model.url().trimmed();
    if (url.isEmpty())
        return;
    QString group = m_model.group();
    if (const QString typed = m_model.newGroupName().trimmed(); m_model.creatingGroup() && !typed.isEmpty()) {
        m_store.createGroup(typed);
        group = typed;
    }
    const BookmarkAddResult result = m_store.add(url, m_model.title(), group);
    hide(true);
    m_callbacks.onResult(result);
}

void BookmarkCapturePanelController::startPrefill(const platform::ActiveApplication &application)
{
    const std::uint64_t token = m_prefill.begin(QStringLiteral("waiting"));
    const platform::TimerHandle timer =
        m_services.host.scheduler.after(prefillDelay, [self = QPointer(this), token, application] {
            if (self)
                self->readPage(token, application);
        });
    m_prefill.track(InteractionLifecycle::ResourceKind::timer, [timer] { timer.cancel(); });
}

bool BookmarkCapturePanelController::prefillCurrent(std::uint64_t token) const
{
    return isVisible() && m_prefill.isCurrent(token);
}

void BookmarkCapturePanelController::readPage(std::uint64_t token, const platform::ActiveApplication &application)
{
    if (!prefillCurrent(token))
        return;
    m_prefill.update(QStringLiteral("reading"));
    m_services.reader.read(application.identifier(), application.pid,
                           [self = QPointer(this), token](const BrowserURLReader::Result &result) {
                               if (self)
                                   self->finishPrefill(token, result);
                           });
}

void BookmarkCapturePanelController::finishPrefill(std::uint64_t token, const BrowserURLReader::Result &result)
{
    if (!prefillCurrent(token))
        return;
    const auto *page = std::get_if<BrowserURLReader::Page>(&result);
    m_prefill.end(page ? QStringLiteral("completed") : QStringLiteral("unavailable"));
    if (!page) {
        if (std::get<BrowserURLReader::Unavailable>(result) == BrowserURLReader::Unavailable::accessibilityOff)
            setUrlPlaceholder(QStringLiteral("bookmark.url.needsAccessibility"));
        return;
    }
    if (m_model.url().isEmpty())
        m_model.setUrl(page->url);
    if (m_model.title().isEmpty())
        m_model.setTitle(page->title);
}

void BookmarkCapturePanelController::setUrlPlaceholder(const QString &key)
{
    m_view->form().urlField().setPlaceholderText(L(key));
}

} // namespace tavrix
