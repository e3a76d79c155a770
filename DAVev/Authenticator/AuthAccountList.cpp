#include "DAVev/Authenticator/AuthAccountList.h"

#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Runtime/Scheduler.h"

#include <QAbstractListModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrix {

namespace {

constexpr double captionTop = 8;
constexpr double captionBottom = 4;
constexpr double captionInset = 10;
constexpr double frameInterval = 1.0 / 60;
constexpr int listInsetX = 12;
constexpr int listInsetY = 10;

QFont captionFont()
{
    QFont font = PanelText::font(10, QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}


// The length of the ring's arc at full progress, in device-independent pixels.
double ringCircumference()
{
    return std::numbers::pi * (AuthRow::ringSide - AuthRow::ringLine);
}

} // namespace

class AuthAccountList::Rows : public QAbstractListModel {
public:
    explicit Rows(AuthAccountList &list) : QAbstractListModel(&list), m_list(list) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_list.m_lines.size()); }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    void reset(QList<Line> lines)
    {
        beginResetModel();
        m_list.m_lines = std::move(lines);
        endResetModel();
    }

private:
    AuthAccountList &m_list;
};

class AuthAccountList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(AuthAccountList &list) : QStyledItemDelegate(&list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const Line &line = m_list.m_lines.at(index.row());
        const int width = m_list.viewport()->width();
        if (line.caption)
            return {width, int(std::ceil(captionTop + QFontMetricsF(captionFont()).height() + captionBottom))};
        return {width, int(AuthRow::height) + spacing};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Line &line = m_list.m_lines.at(index.row());
        if (line.caption) {
            painter->save();
            painter->setFont(captionFont());
            painter->setPen(PanelInk::white(0.32));
            painter->drawText(QRectF(option.rect).adjusted(captionInset, captionTop, -captionInset, -captionBottom),
                              Qt::AlignLeft | Qt::AlignVCenter, *line.caption);
            painter->restore();
            return;
        }
        m_list.paintAccount(*painter, QRectF(option.rect).adjusted(0, 0, 0, -spacing), index.row());
    }

private:
    AuthAccountList &m_list;
};

AuthAccountList::AuthAccountList(AuthenticatorStore &store, Services services, Intents intents, QWidget *parent)
    : QListView(parent), m_store(store), m_services(std::move(services)), m_intents(std::move(intents)), m_rows(new Rows(*this))
{
    setModel(m_rows);
    setItemDelegate(new Delegate(*this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setViewportMargins(listInsetX, listInsetY, listInsetX, listInsetY);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"
                                 "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                                 "QScrollBar::handle:vertical { background: rgba(255,255,255,0.22); border-radius: 3px; min-height: 24px; }"
                                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                 "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    m_cursor = std::make_unique<PointingCursor>(*viewport());
    setToolTip(L("auth.row.copy"));

    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        const Line line = m_lines.at(index.row());
        if (!line.caption)
            copy(line.account);
    });
    connect(this, &QWidget::customContextMenuRequested, this, &AuthAccountList::showMenu);
    connect(&m_store, &AuthenticatorStore::snapshotChanged, this, &AuthAccountList::reload);
    connect(&m_store, &AuthenticatorStore::selectedFilterChanged, this, &AuthAccountList::reload);
    connect(&m_store, &AuthenticatorStore::queryChanged, this, &AuthAccountList::reload);
    connect(&m_store, &AuthenticatorStore::tickChanged, this, &AuthAccountList::onTick);
    reload();
}

AuthAccountList::~AuthAccountList() = default;

void AuthAccountList::reload()
{
    ++m_reloads;
    QList<VaultAccount> pinned;
    QList<VaultAccount> others;
    for (VaultAccount &account : m_store.visibleAccounts())
        (account.isPinned() ? pinned : others) << std::move(account);
    const bool sections = !pinned.isEmpty() && !others.isEmpty();
    QList<Line> lines;
    if (sections)
        lines << Line{L("auth.section.pinned"), {}};
    for (VaultAccount &account : pinned)
        lines << Line{std::nullopt, std::move(account)};
    if (sections)
        lines << Line{L("auth.filter.all"), {}};
    for (VaultAccount &account : others)
        lines << Line{std::nullopt, std::move(account)};
    // A record changed in place (a counter moved on) is computed afresh.
    m_states.clear();
    m_hovered = -1;
    m_rows->reset(std::move(lines));
}

int AuthAccountList::lineOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (!m_lines.at(i).caption && m_lines.at(i).account.id() == id)
            return int(i);
    return -1;
}

QRect AuthAccountList::rowRect(int line) const
{
    return visualRect(m_rows->index(line)).adjusted(0, 0, 0, -spacing);
}

QList<int> AuthAccountList::linesInView() const
{
    QList<int> shown;
    const QRect area = viewport()->rect();
    const QModelIndex first = indexAt(area.topLeft());
    if (!first.isValid())
        return shown;
    for (int line = first.row(); line < m_lines.size(); ++line) {
        const QRect rect = visualRect(m_rows->index(line));
        if (rect.top() > area.bottom())
            break;
        if (!m_lines.at(line).caption)
            shown << line;
    }
    return shown;
}

AuthAccountList::RowState &AuthAccountList::stateOf(int line)
{
    const VaultAccount &account = m_lines.at(line).account;
    RowState &state = m_states[account.id()];
    // A row that scrolled in, or was made since the last tick, starts at rest.
    if (state.tick != m_store.tick()) {
        state.face = AuthRow::face(account.otp, m_store.tick());
        state.tick = m_store.tick();
        state.ringFrom = state.ringTo = state.face.progress;
        state.ringStart = -1;
        state.fadeStart = -1;
        state.fadingCode.clear();
    }
    return state;
}

void AuthAccountList::paintAccount(QPainter &painter, const QRectF &row, int line)
{
    RowState &state = stateOf(line);
    const double now = m_services.scheduler.now();
    const VaultAccount &account = m_lines.at(line).account;
    AuthRow::Look look;
    look.hovering = line == m_hovered;
    look.copied = m_copiedID == account.id();
    look.ringProgress = ringNow(state, now);
    // Qt widens the parts a tick repaints (rings and codes of several rows) to one rectangle.
    if (!m_exposed.isEmpty())
        look.exposed = (m_exposed & row.toAlignedRect()).boundingRect();
    state.paintedRing = quantised(look.ringProgress);
    if (state.fadeStart >= 0) {
        look.fadingCode = state.fadingCode;
        look.fade = std::clamp((now - state.fadeStart) / crossfadeSeconds, 0.0, 1.0);
    }
    AuthRow::paint(painter, row, account, state.face, look);
}

void AuthAccountList::paintEvent(QPaintEvent *event)
{
    m_exposed = event->region();
    QListView::paintEvent(event);
    m_exposed = QRegion();
}

void AuthAccountList::onTick()
{
    if (!isVisible())
        return;
    const double now = m_services.scheduler.now();
    const double tick = m_store.tick();
    const bool instant = m_services.reduceMotion && m_services.reduceMotion();
    for (const int line : linesInView()) {
        const VaultAccount &account = m_lines.at(line).account;
        const auto existing = m_states.find(account.id());
        if (existing == m_states.end() || existing->tick < 0) {
            updatePart(rowRect(line));
            continue;
        }
        RowState &state = *existing;
        const AuthRow::Face face = AuthRow::face(account.otp, tick);
        const double shown = ringNow(state, now);
        state.tick = tick;
        if (face.code != state.face.code && !state.face.code.isEmpty() && !instant) {
            state.fadingCode = state.face.code;
            state.fadeStart = now;
        }
        const bool textChanged = face.code != state.face.code || AuthRow::runsOut(face) != AuthRow::runsOut(state.face);
        const bool colourChanged = AuthRow::runsOut(face) != AuthRow::runsOut(state.face);
        state.face = face;
        if (textChanged)
            updatePart(AuthRow::codeRect(rowRect(line)));
        if (face.seconds) {
            state.ringFrom = shown;
            state.ringTo = face.progress;
            state.ringStart = now;
            if (colourChanged)
                updatePart(AuthRow::ringRect(rowRect(line)));
        }
    }
    scheduleAnimation();
}

double AuthAccountList::ringNow(const RowState &state, double now) const
{
    if (state.ringStart < 0)
        return state.ringTo;
    const double t = std::clamp((now - state.ringStart) / ringSeconds, 0.0, 1.0);
    return state.ringFrom + (state.ringTo - state.ringFrom) * t;
}

double AuthAccountList::quantised(double progress) const
{
    const double step = 0.5 / (ringCircumference() * devicePixelRatioF());
    return std::round(progress / step) * step;
}

void AuthAccountList::animate()
{
    m_animation = {};
    const double now = m_services.scheduler.now();
    for (const int line : linesInView()) {
        const auto state = m_states.find(m_lines.at(line).account.id());
        if (state == m_states.end())
            continue;
        if (state->fadeStart >= 0) {
            if (now - state->fadeStart >= crossfadeSeconds) {
                state->fadeStart = -1;
                state->fadingCode.clear();
            }
            updatePart(AuthRow::codeRect(rowRect(line)));
        }
        if (state->face.seconds && quantised(ringNow(*state, now)) != state->paintedRing)
            updatePart(AuthRow::ringRect(rowRect(line)));
        if (state->ringStart >= 0 && now - state->ringStart >= ringSeconds)
            state->ringStart = -1;
    }
    scheduleAnimation();
}

// The next moment something drawn changes: a frame while a code fades, else the moment the
// fastest ring's end has moved half a device pixel.
void AuthAccountList::scheduleAnimation()
{
    m_animation.cancel();
    m_animation = {};
    const double now = m_services.scheduler.now();
    double wait = -1;
    const auto sooner = [&wait](double candidate) { wait = wait < 0 ? candidate : std::min(wait, candidate); };
    const double pixels = ringCircumference() * devicePixelRatioF();
    for (const int line : linesInView()) {
        const auto state = m_states.constFind(m_lines.at(line).account.id());
        if (state == m_states.constEnd())
            continue;
        if (state->fadeStart >= 0)
            sooner(frameInterval);
        if (state->ringStart < 0 || now - state->ringStart >= ringSeconds)
            continue;
        const double speed = std::abs(state->ringTo - state->ringFrom) / ringSeconds * pixels;
        const double remaining = ringSeconds - (now - state->ringStart);
        sooner(speed > 0 ? std::clamp(0.5 / speed, frameInterval, remaining) : remaining);
    }
    if (wait < 0)
        return;
    m_animation = m_services.scheduler.after(wait, [this] { animate(); });
}

void AuthAccountList::pause()
{
    m_animation.cancel();
    m_animation = {};
    m_copiedEnd.cancel();
    m_copiedEnd = {};
    m_copiedID.reset();
    for (RowState &state : m_states)
        state.tick = -1;
}

void AuthAccountList::updatePart(const QRectF &part)
{
    viewport()->update(part.toAlignedRect());
}

void AuthAccountList::copy(const VaultAccount &account)
{
    const AuthRow::Face face = AuthRow::face(account.otp, m_store.tick());
    if (face.code.isEmpty())
        return;
    m_services.copy(face.code);
    if (account.otp.type == OTPType::hotp)
        m_store.advanceCounter(account.id());
    const std::optional<QUuid> previous = std::exchange(m_copiedID, account.id());
    if (previous)
        if (const int line = lineOf(*previous); line >= 0)
            updatePart(rowRect(line));
    if (const int line = lineOf(account.id()); line >= 0)
        updatePart(rowRect(line));
    const int generation = ++m_copyGen;
    m_copiedEnd.cancel();
    m_copiedEnd = m_services.scheduler.after(copiedSeconds, [this, generation] {
        m_copiedEnd = {};
        if (generation != m_copyGen || !m_copiedID)
            return;
        const QUuid id = *std::exchange(m_copiedID, std::nullopt);
        if (const int line = lineOf(id); line >= 0)
            updatePart(rowRect(line));
    });
}

std::unique_ptr<QMenu> AuthAccountList::menuFor(const VaultAccount &account)
{
    auto menu = std::make_unique<PanelMenu>();
    menu->addAction(PanelMenu::symbol(QStringLiteral("doc.on.doc")), L("auth.row.copy"), this, [this, account] { copy(account); });
    if (!m_store.canModifyVault())
        return menu;
    const QUuid id = account.id();
    menu->addAction(PanelMenu::symbol(QStringLiteral("pencil")), L("auth.row.edit"), this, [this, account] {
        if (m_intents.edit)
            m_intents.edit(account);
    });
    menu->addAction(PanelMenu::symbol(QStringLiteral("folder")), L("auth.row.group"), this, [this, id] {
        if (m_intents.group)
            m_intents.group(id);
    });
    const bool pinned = account.isPinned();
    menu->addAction(PanelMenu::symbol(pinned ? QStringLiteral("star.slash") : QStringLiteral("star")),
                    pinned ? L("auth.row.unpin") : L("auth.row.pin"), this, [this, id] { m_store.toggleFavorite(id); });
    menu->addAction(PanelMenu::symbol(QStringLiteral("qrcode")), L("auth.row.reveal"), this, [this, account] {
        if (m_intents.reveal)
            m_intents.reveal(account);
    });
    menu->addSeparator();
    menu->addAction(PanelMenu::symbol(QStringLiteral("trash")), L("auth.row.delete"), this, [this, account] {
        if (m_intents.remove)
            m_intents.remove(account);
    });
    return menu;
}

void AuthAccountList::showMenu(const QPoint &at)
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid() || m_lines.at(index.row()).caption)
        return;
    const std::unique_ptr<QMenu> menu = menuFor(m_lines.at(index.row()).account);
    menu->exec(viewport()->mapToGlobal(at));
}

void AuthAccountList::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int line = index.isValid() && !m_lines.at(index.row()).caption ? index.row() : -1;
    if (line != m_hovered) {
        if (m_hovered >= 0 && m_hovered < m_lines.size())
            updatePart(rowRect(m_hovered));
        m_hovered = line;
        if (line >= 0)
            updatePart(rowRect(line));
    }
    QListView::mouseMoveEvent(event);
}

void AuthAccountList::leaveEvent(QEvent *event)
{
    if (m_hovered >= 0 && m_hovered < m_lines.size())
        updatePart(rowRect(m_hovered));
    m_hovered = -1;
    QListView::leaveEvent(event);
}

} // namespace tavrix
