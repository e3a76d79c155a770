#include "DAVev/Authenticator/AuthenticatorPanelView.h"
#include "DAVev/Panel/LayoutReset.h"

#include "DAVev/Authenticator/AuthAccountList.h"
#include "DAVev/Authenticator/AuthSheetHeader.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Lifecycle/EscapeActionRouter.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelEmptyState.h"
#include "DAVev/Panel/PanelHeader.h"
#include "DAVev/Panel/PanelIconButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"
#include "Platform/Runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <unicode/reldatefmt.h>

#include <cmath>

namespace tavrix {

namespace {

const QString rootEscapeId = QStringLiteral("auth.root");

QString panelChord()
{
    return LauncherModifier::chordHint(LauncherModifier::leftOption, QStringLiteral("Q"));
}

// The search field's rounded box.
class AuthSearchBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        PanelShape::paintSurface(painter, rect(), 9, PanelInk::surfaceElevated(), PanelInk::hairline());
    }
};

QFont tabFont(bool selected)
{
    return PanelText::font(11.5, selected ? QFont::Medium : QFont::Normal);
}

// One filter tab: its title over a line in the accent while selected.
PaintedButton *filterTab(const QString &title, bool selected, std::function<void()> action)
{
    const QFont font = tabFont(selected);
    const QFontMetricsF metrics(font);
    const QSize size(int(std::ceil(metrics.horizontalAdvance(title))) + 2, int(std::ceil(metrics.height() + 3 + 1.5)));
    auto *tab = new PaintedButton(
        size,
        [title, selected, font](QPainter &painter, const QRectF &area, const QString &) {
            painter.setFont(font);
            painter.setPen(selected ? PanelInk::primary() : PanelInk::white(0.45));
            painter.drawText(QRectF(area.left(), area.top(), area.width(), area.height() - 4.5), Qt::AlignCenter, title);
            if (selected)
                painter.fillRect(QRectF(area.left(), area.bottom() - 1.5, area.width(), 1.5), PanelInk::accent());
        },
        std::move(action));
    tab->setText(title);
    tab->setCheckable(false);
    tab->setProperty("selected", selected);
    return tab;
}

} // namespace

AuthenticatorPanelView::AuthenticatorPanelView(AuthenticatorStore &store, EscapeActionRouter &escapeRouter, Services services,
                                               Actions actions, QWidget *parent)
    : QWidget(parent), m_store(store), m_escapeRouter(escapeRouter), m_services(std::move(services)), m_actions(std::move(actions))
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_main = makeMainColumn();
    m_pages->addWidget(m_main);
    for (const auto signal : {&AuthenticatorStore::isLockedChanged, &AuthenticatorStore::phaseChanged, &AuthenticatorStore::snapshotChanged,
                              &AuthenticatorStore::selectedFilterChanged, &AuthenticatorStore::queryChanged,
                              &AuthenticatorStore::hasUnsyncedChanged, &AuthenticatorStore::lockNoticeChanged,
                              &AuthenticatorStore::vaultStorageProblemChanged})
        connect(&m_store, signal, this, &AuthenticatorPanelView::refresh);
    refresh();
}

AuthenticatorPanelView::~AuthenticatorPanelView()
{
    m_escapeRouter.remove(rootEscapeId);
}

void AuthenticatorPanelView::appear()
{
    m_shown = true;
    m_escapeRouter.set(rootEscapeId, [self = QPointer(this)] {
        if (self)
            self->closeOverlayOrPanel();
    });
    // A sheet left open when the panel went keeps its Escape above the root's.
    if (auto *sheet = qobject_cast<AuthSheet *>(m_pageWidget))
        sheet->registerEscape();
    refresh();
    if (m_page == Page::locked)
        unlockOnce();
    m_services.scheduler.post([self = QPointer(this)] {
        if (self && self->m_search && self->m_search->isVisibleTo(self))
            self->m_search->setFocus();
    });
}

void AuthenticatorPanelView::disappear()
{
    m_shown = false;
    m_escapeRouter.remove(rootEscapeId);
    if (m_list)
        m_list->pause();
}

AuthenticatorPanelView::Page AuthenticatorPanelView::page() const
{
    if (m_store.isLocked())
        return Page::locked;
    if (m_adding)
        return Page::adding;
    if (m_editing)
        return Page::editing;
    if (m_revealing)
        return Page::revealing;
    if (m_grouping)
        return Page::grouping;
    if (m_settings)
        return Page::settings;
    return Page::main;
}

AuthenticatorPanelView::Content AuthenticatorPanelView::content() const
{
    using Kind = AuthenticatorStore::Phase::Kind;
    if (!m_store.isLoggedIn())
        return Content::gate;
    if (m_store.phase().kind == Kind::failed)
        return Content::error;
    if (!m_store.visibleAccounts().isEmpty())
        return Content::list;
    if (m_store.phase().kind == Kind::loaded)
        return hasLiveAccounts() ? Content::noMatch : Content::empty;
    // Nothing else to show: the keyring kept the vault from loading.
    if (!m_store.vaultStorageProblem().isEmpty())
        return Content::error;
    return Content::loading;
}

bool AuthenticatorPanelView::hasLiveAccounts() const
{
    for (const VaultAccount &account : m_store.snapshot().accounts)
        if (!account.isDeleted)
            return true;
    return false;
}

void AuthenticatorPanelView::refresh()
{
    const Page next = page();
    if (next != m_page)
        showPage(next);
    if (next == Page::locked && m_lockNotice) {
        m_lockNotice->setText(m_store.lockNotice().isEmpty() ? QString() : L(m_store.lockNotice()));
        m_lockNotice->setVisible(!m_store.lockNotice().isEmpty());
    }
    if (next != Page::main)
        return;
    rebuildHeader();
    const bool browsing = m_store.canReadVault() && hasLiveAccounts();
    m_searchRow->setVisible(browsing);
    if (m_search->text() != m_store.query())
        m_search->setText(m_store.query());
    m_problem->setText(m_store.vaultStorageProblem());
    m_problem->setVisible(browsing && !m_store.vaultStorageProblem().isEmpty());
    m_tabs->setVisible(browsing);
    if (browsing)
        rebuildTabs();
    rebuildContent();
}

void AuthenticatorPanelView::showPage(Page page)
{
    const bool wasLocked = m_page == Page::locked;
    m_page = page;
    if (m_pageWidget && m_pageWidget != m_main) {
        m_pages->removeWidget(m_pageWidget);
        m_pageWidget->deleteLater();
    }
    m_lockNotice = nullptr;
    if (page == Page::main) {
        m_pageWidget = m_main;
    } else {
        m_pageWidget = page == Page::locked ? makeLockedScreen() : makeSheet(page);
        m_pages->addWidget(m_pageWidget);
    }
    m_pages->setCurrentWidget(m_pageWidget);
    if (page == Page::locked && !wasLocked && m_shown)
        unlockOnce();
}

void AuthenticatorPanelView::unlockOnce()
{
    m_store.unlock();
}

QWidget *AuthenticatorPanelView::makeHeader(bool withButtons)
{
    QWidget *trailing = nullptr;
    if (withButtons) {
        trailing = new QWidget;
        trailing->setAttribute(Qt::WA_TranslucentBackground);
        auto *row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *add = new PanelIconButton(QStringLiteral("plus"), PanelInk::secondary(), false, [this] { setAdding(true); }, m_services.scheduler);
        add->setToolTip(L("auth.add.title"));
        add->setObjectName(QStringLiteral("add"));
        auto *gear = new PanelIconButton(QStringLiteral("gearshape"), PanelInk::secondary(), m_store.hasUnsynced(), [this] { setSettings(true); },
                                         m_services.scheduler);
        gear->setToolTip(L("auth.settings.title"));
        gear->setObjectName(QStringLiteral("settings"));
        row->addWidget(add);
        row->addWidget(gear);
    }
    return new PanelHeader(L("auth.title"), {QStringLiteral("shield.lefthalf.filled"), panelChord(), std::nullopt, trailing});
}

void AuthenticatorPanelView::rebuildHeader()
{
    const bool buttons = m_store.isLoggedIn();
    const QString key = QStringLiteral("%1%2").arg(buttons).arg(m_store.hasUnsynced());
    if (key == m_headerKey && m_header)
        return;
    m_headerKey = key;
    if (m_header) {
        m_header->hide();
        m_header->deleteLater();
    }
    m_header = makeHeader(buttons);
    m_headerSlot->insertWidget(0, m_header);
}

QWidget *AuthenticatorPanelView::makeSearch()
{
    auto *row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QVBoxLayout(row);
    outer->setContentsMargins(14, 0, 14, 0);
    outer->setSpacing(5);
    auto *box = new AuthSearchBox;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(9, 6, 9, 6);
    line->setSpacing(7);
    line->addWidget(SymbolBadge::plain(QStringLiteral("magnifyingglass"), 12, PanelInk::white(0.4)));
    m_search = new QLineEdit;
    LineFieldBound::apply(*m_search);
    m_search->setFrame(false);
    m_search->setFont(PanelText::font(12.5, QFont::Normal));
    m_search->setPlaceholderText(L("auth.search.placeholder"));
    m_search->setAttribute(Qt::WA_TranslucentBackground);
    ToolField::applyInk(*m_search);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_store.setQuery(text); });
    line->addWidget(m_search, 1);
    auto *clear = new PaintedButton(
        QSize(14, 14),
        [](QPainter &painter, const QRectF &area, const QString &) {
            painter.drawImage(area, SymbolIcon::render(QStringLiteral("xmark.circle.fill"), area.width(), PanelInk::white(0.4),
                                                       painter.device()->devicePixelRatioF()));
        },
        [this] { m_store.setQuery({}); });
    clear->setObjectName(QStringLiteral("clearSearch"));
    line->addWidget(clear);
    connect(&m_store, &AuthenticatorStore::queryChanged, clear, [this, clear] { clear->setVisible(!m_store.query().isEmpty()); });
    clear->setVisible(!m_store.query().isEmpty());
    outer->addWidget(box);
    m_problem = new PanelLabel({}, PanelText::font(11, QFont::Normal), PanelInk::warning());
    m_problem->setObjectName(QStringLiteral("storageProblem"));
    // Long enough to name a path and the system's reason: it wraps rather than being cut off.
    m_problem->setWordWrap(true);
    outer->addWidget(m_problem);
    return row;
}

QWidget *AuthenticatorPanelView::makeMainColumn()
{
    auto *column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *headerBlock = new QWidget;
    headerBlock->setAttribute(Qt::WA_TranslucentBackground);
    m_headerSlot = new QVBoxLayout(headerBlock);
    m_headerSlot->setContentsMargins(0, 0, 0, 10);
    m_headerSlot->setSpacing(10);
    m_searchRow = makeSearch();
    m_headerSlot->addWidget(m_searchRow);
    stack->addWidget(headerBlock);
    stack->addWidget(AuthSheetHeader::divider());

    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    auto *tabsHolder = new QWidget;
    m_tabsSlot = new QVBoxLayout(tabsHolder);
    m_tabsSlot->setContentsMargins(0, 0, 0, 0);
    scroller->setWidget(tabsHolder);
    // The scroll area fills what it holds; here the glass shows through.
    tabsHolder->setAutoFillBackground(false);
    m_tabs = scroller;
    stack->addWidget(m_tabs);

    m_content = new QStackedWidget;
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    m_list = new AuthAccountList(m_store, {m_services.scheduler, m_actions.copy, m_services.reduceMotion},
                                 {
                                     .edit = [this](const VaultAccount &account) { setEditing(account); },
                                     .group = [this](const QUuid &id) { setGrouping(id); },
                                     .reveal = [this](const VaultAccount &account) { setRevealing(account); },
                                     .remove = [this](const VaultAccount &account) { setDeleting(account); },
                                 });
    m_content->addWidget(m_list);
    stack->addWidget(m_content, 1);
    return column;
}

QStringList AuthenticatorPanelView::tabTitles() const
{
    QStringList titles;
    for (const QAbstractButton *tab : m_tabs->findChildren<QAbstractButton *>())
        titles << tab->text();
    return titles;
}

QWidget *AuthenticatorPanelView::tab(int index) const
{
    const auto tabs = m_tabs->findChildren<QAbstractButton *>();
    return index >= 0 && index < tabs.size() ? tabs.at(index) : nullptr;
}

void AuthenticatorPanelView::rebuildTabs()
{
    using Filter = AuthenticatorStore::AuthFilter;
    bool favourites = false;
    for (const VaultAccount &account : m_store.snapshot().accounts)
        favourites = favourites || (!account.isDeleted && account.isPinned());
    const QList<Folder> folders = m_store.folders();
    const Filter filter = m_store.selectedFilter();
    QString key = QStringLiteral("%1|%2|%3").arg(favourites).arg(int(filter.kind)).arg(filter.folderId.toString());
    for (const Folder &folder : folders)
        key += QLatin1Char('|') + folder.id.toString() + folder.name;
    if (key == m_tabsKey)
        return;
    m_tabsKey = key;
    LayoutReset::clear(*m_tabsSlot);
    auto *row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 0, 14, 8);
    line->setSpacing(16);
    line->addWidget(filterTab(L("auth.filter.all"), filter.kind == Filter::Kind::all, [this] { m_store.setSelectedFilter({}); }));
    if (favourites)
        line->addWidget(filterTab(L("auth.filter.favorites"), filter.kind == Filter::Kind::favorites,
                                  [this] { m_store.setSelectedFilter({Filter::Kind::favorites, {}}); }));
    for (const Folder &folder : folders) {
        const QUuid id = folder.id;
        const QString name = folder.name;
        auto *tab = filterTab(name, filter == Filter::folder(id), [this, id] { m_store.setSelectedFilter(Filter::folder(id)); });
        tab->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tab, &QWidget::customContextMenuRequested, this, [this, tab, id, name](const QPoint &at) {
            PanelMenu menu;
            menu.addAction(L("auth.group.rename"), this, [this, id, name] { renameFolder(id, name); });
            menu.addAction(L("auth.group.delete"), this, [this, id] { m_store.deleteFolder(id); });
            menu.exec(tab->mapToGlobal(at));
        });
        line->addWidget(tab);
    }
    line->addStretch(1);
    m_tabsSlot->addWidget(row);
    m_tabs->setFixedHeight(row->sizeHint().height());
}

void AuthenticatorPanelView::rebuildContent()
{
    const Content kind = content();
    if (kind == Content::list) {
        m_contentKind = kind;
        m_content->setCurrentWidget(m_list);
        return;
    }
    // A failed fetch does not hide what is wrong with the vault on this computer.
    QStringList said;
    if (kind == Content::error && m_store.phase().kind == AuthenticatorStore::Phase::Kind::failed)
        said << m_store.phase().message;
    if (kind == Content::error && !m_store.vaultStorageProblem().isEmpty())
        said << m_store.vaultStorageProblem();
    const QString message = said.join(QStringLiteral("\n\n"));
    const QString key = QString::number(int(kind)) + message;
    if (m_contentKind == kind && key == m_contentKey && m_contentState) {
        m_content->setCurrentWidget(m_contentState);
        return;
    }
    m_contentKind = kind;
    m_contentKey = key;
    if (m_contentState) {
        m_content->removeWidget(m_contentState);
        m_contentState->deleteLater();
    }
    platform::Scheduler &scheduler = m_services.scheduler;
    switch (kind) {
    case Content::gate:
        m_contentState = new PanelEmptyState({QStringLiteral("person.crop.circle.badge.questionmark"), L("auth.gate.login.title"),
                                              L("auth.gate.login.msg"), L("auth.gate.login.button"), std::nullopt,
                                              [this] { m_actions.openAccount(); }},
                                             scheduler);
        break;
    case Content::error:
        m_contentState = new PanelEmptyState(
            {QStringLiteral("wifi.exclamationmark"), L("auth.error.title"), message, L("auth.error.retry"), std::nullopt, [this] { m_actions.retry(); }},
            scheduler);
        break;
    case Content::empty:
        m_contentState = new PanelEmptyState({QStringLiteral("shield.lefthalf.filled"), L("auth.empty.title"), L("auth.empty.msg"),
                                              L("auth.add.title"), QStringLiteral("plus"), [this] { setAdding(true); }},
                                             scheduler);
        break;
    case Content::noMatch:
        m_contentState = new PanelEmptyState({QStringLiteral("magnifyingglass"), L("auth.nomatch.title"), L("auth.nomatch.msg"), std::nullopt,
                                              std::nullopt, {}},
                                             scheduler);
        break;
    case Content::loading:
    case Content::list: {
        auto *loading = new QWidget;
        auto *column = new QVBoxLayout(loading);
        column->setSpacing(12);
        column->addStretch(1);
        column->addWidget(new PanelSpinner(16, PanelInk::white(0.6), scheduler), 0, Qt::AlignHCenter);
        auto *text = new PanelLabel(L("auth.loading"), PanelText::font(12, QFont::Normal), PanelInk::white(0.6));
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_contentState = loading;
        break;
    }
    }
    m_contentState->setAttribute(Qt::WA_TranslucentBackground);
    m_contentState->setObjectName(QStringLiteral("contentState"));
    m_content->addWidget(m_contentState);
    m_content->setCurrentWidget(m_contentState);
}

QWidget *AuthenticatorPanelView::makeLockedScreen()
{
    auto *screen = new QWidget;
    screen->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHeader(L("auth.title"), {QStringLiteral("shield.lefthalf.filled"), panelChord(), std::nullopt, nullptr}));
    column->addWidget(AuthSheetHeader::divider());
    auto *centre = new QVBoxLayout;
    centre->setSpacing(14);
    centre->addStretch(1);
    centre->addWidget(SymbolBadge::plain(QStringLiteral("touchid"), 44, PanelInk::accent()), 0, Qt::AlignHCenter);
    centre->addWidget(new PanelLabel(L("auth.lock.title"), PanelText::font(14, QFont::DemiBold), PanelInk::primary()), 0, Qt::AlignHCenter);
    auto *unlock = new PanelPrimaryButton(L("auth.lock.unlock"), QStringLiteral("touchid"), PanelInk::accent(), Qt::white,
                                          [this] { m_store.unlock(); }, m_services.scheduler);
    unlock->setObjectName(QStringLiteral("unlock"));
    centre->addWidget(unlock, 0, Qt::AlignHCenter);
    m_lockNotice = new PanelLabel({}, PanelText::font(11.5, QFont::Normal), PanelInk::warning());
    m_lockNotice->setObjectName(QStringLiteral("lockNotice"));
    m_lockNotice->setWordWrap(true);
    m_lockNotice->setAlignment(Qt::AlignHCenter);
    m_lockNotice->setContentsMargins(30, 0, 30, 0);
    m_lockNotice->setText(m_store.lockNotice().isEmpty() ? QString() : L(m_store.lockNotice()));
    m_lockNotice->setVisible(!m_store.lockNotice().isEmpty());
    centre->addWidget(m_lockNotice);
    centre->addStretch(1);
    column->addLayout(centre, 1);
    return screen;
}

QString AuthenticatorPanelView::relative(double date, double now)
{
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH}, {7 * 86400.0, UDAT_REL_UNIT_WEEK},
                                     {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE}};
    const double offset = date - now;
    Step chosen{1, UDAT_REL_UNIT_SECOND};
    for (const Step &step : steps) {
        if (std::abs(offset) >= step.seconds) {
            chosen = step;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(L10n::currentCode().toStdString(), status);
    status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.formatNumeric(std::trunc(offset / chosen.seconds), chosen.unit, text, status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}


} // namespace tavrix
