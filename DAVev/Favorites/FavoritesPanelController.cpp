#include "DAVev/Favorites/FavoritesPanelController.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/FaviconStore.h"
#include "DAVev/Favorites/FavoritesPanelView.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Routing/Launcher.h"

#include <QPointer>

namespace tavrix {

namespace {

QCoro::Task<void> deliverFavicon(FaviconStore *favicons, QString host, std::function<void(std::optional<QImage>)> done)
{
    done(co_await favicons->icon(std::move(host)));
}

} // namespace

FavoritesPanelController::FavoritesPanelController(FavoritesStore &store, ThemeStore &themeStore, Services services, QObject *parent)
    : ToolPanelController(themeStore,
                          {QStringLiteral("panel.favorites"), baseSize, cornerRadius, FavoritesPanelView::contentSize,
                           ToolPanelHost::EscapeInTextField::closesPanel, true},
                          {services.scheduler, services.screens, [] { return std::function<void()>(); }}, parent)
    , m_store(store)
    , m_services(std::move(services))
{
    host().setEscapeHandler([self = QPointer(this)] {
        if (self)
            self->closeByUser();
        return true;
    });
}

FavoritesPanelController::~FavoritesPanelController() = default;

FavoriteRow::IconSource FavoritesPanelController::iconsFrom(FaviconStore &favicons)
{
    return [&favicons](const QString &host, std::function<void(std::optional<QImage>)> done) {
        deliverFavicon(&favicons, host, std::move(done));
    };
}

QWidget *FavoritesPanelController::makeView()
{
    const QPointer self(this);
    m_view = new FavoritesPanelView(m_store, m_model,
                                    {
                                        .store = m_store,
                                        .scheduler = m_services.scheduler,
                                        .pasteboard = m_services.pasteboard,
                                        .icons = m_services.icons,
                                        .onOpen =
                                            [self](const QString &url) {
                                                if (self)
                                                    self->open(url);
                                            },
                                    },
                                    [self] {
                                        if (self)
                                            self->closeByUser();
                                    });
    return m_view;
}

void FavoritesPanelController::show()
{
    m_model.setSearch({});
    ToolPanelController::show();
    m_view->appear();
}

void FavoritesPanelController::hide(bool)
{
    if (m_view)
        m_view->closeTransient();
    ToolPanelController::hide(false);
}

void FavoritesPanelController::closeByUser()
{
    hide();
    if (onUserClose)
        onUserClose();
}

// Only web addresses open: an imported "file:" or a program's own scheme would start a local
// program. The panel hides either way, and a favourite that did not open says why.
void FavoritesPanelController::open(const QString &url)
{
    const Launcher::WebOpen opened = m_services.launcher.openWebURL(url);
    if (opened != Launcher::WebOpen::opened && m_services.toast)
        m_services.toast(L(opened == Launcher::WebOpen::notWeb ? "bookmark.open.notWeb" : "bookmark.open.failed"),
                         QStringLiteral("exclamationmark.triangle.fill"));
    hide();
}

} // namespace tavrix
