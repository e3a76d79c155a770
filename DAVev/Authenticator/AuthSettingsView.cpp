#include "DAVev/Authenticator/AuthSettingsView.h"
#include "DAVev/Panel/LayoutReset.h"

#include "DAVev/Authenticator/AuthAlert.h"
#include "DAVev/Authenticator/AuthCard.h"
#include "DAVev/Authenticator/AuthEncryptionSection.h"
#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/AuthSettingsLook.h"
#include "DAVev/Authenticator/AuthSheetHeader.h"
#include "DAVev/Authenticator/AuthSyncSection.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelHeader.h"
#include "DAVev/Panel/PanelIconButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelScrollColumn.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr QSize lockSwitchTrack{32, 18};

void paintSymbol(QPainter &painter, const QString &symbol, double size, const QColor &ink, QPointF centre)
{
    painter.drawImage(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size),
                      SymbolIcon::render(symbol, size, ink, painter.device()->devicePixelRatioF()));
}

// The lock's switch card: it shows the store's setting, and a flip only asks the store.
PaintedButton *makeLockSwitch(AuthenticatorStore &store)
{
    QPointer<AuthenticatorStore> owner(&store);
    auto *button = new PaintedButton(
        QSize(320, 40),
        [owner](QPainter &painter, const QRectF &area, const QString &title) {
            PanelShape::paintSurface(painter, area, 12, PanelInk::surfaceElevated(), PanelInk::hairline());
            paintSymbol(painter, QStringLiteral("touchid"), 13, PanelInk::primary(), QPointF(area.left() + 10 + 7, area.center().y()));
            painter.setFont(PanelText::font(12.5, QFont::Normal));
            painter.setPen(PanelInk::primary());
            painter.drawText(area.adjusted(10 + 14 + 8, 0, -(10 + lockSwitchTrack.width() + 8), 0), Qt::AlignLeft | Qt::AlignVCenter, title);
            const bool on = owner && owner->lockEnabled();
            const QRectF track(area.right() - 10 - lockSwitchTrack.width(), area.center().y() - lockSwitchTrack.height() / 2.0,
                               lockSwitchTrack.width(), lockSwitchTrack.height());
            painter.fillPath(PanelShape::capsule(track), on ? PanelInk::accent() : PanelInk::white(0.18));
            const double knob = track.height() - 4;
            painter.setBrush(Qt::white);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(on ? track.right() - 2 - knob : track.left() + 2, track.top() + 2, knob, knob));
        },
        [owner] {
            if (owner)
                owner->setLockEnabled(!owner->lockEnabled());
        });
    button->setText(L("auth.lock.toggle"));
    button->setCheckable(false);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setObjectName(QStringLiteral("lockSwitch"));
    QObject::connect(&store, &AuthenticatorStore::lockEnabledChanged, button, [button] { button->update(); });
    return button;
}

PaintedButton *rowIcon(const QString &symbol, QColor ink, std::function<void()> action)
{
    return new PaintedButton(
        QSize(18, 18), [symbol, ink](QPainter &painter, const QRectF &area, const QString &) { paintSymbol(painter, symbol, 11, ink, area.center()); },
        std::move(action));
}

} // namespace

AuthSettingsView::AuthSettingsView(AuthenticatorStore &store, EscapeActionRouter &escapeRouter, Services services,
                                   std::function<void()> onClose, QWidget *parent)
    : AuthSheet(escapeRouter, escapeId, parent), m_store(store), m_services(std::move(services)), m_onClose(std::move(onClose))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *back = new PanelIconButton(QStringLiteral("chevron.left"), PanelInk::secondary(), false, [this] { requestClose(); },
                                     m_services.scheduler);
    back->setObjectName(QStringLiteral("back"));
    outer->addWidget(new PanelHeader(L("auth.settings.title"), {QStringLiteral("gearshape"), std::nullopt, std::nullopt, back}));
    outer->addWidget(AuthSheetHeader::divider());
    auto *scroller = new PanelScrollColumn(QMargins(16, 16, 16, 16), 18);
    scroller->append(makeSecuritySection());
    m_encryption = new AuthEncryptionSection(m_store, m_services.scheduler, m_services.copySensitive);
    scroller->append(m_encryption);
    m_sync = new AuthSyncSection(m_store, m_services.scheduler);
    scroller->append(m_sync);
    scroller->append(makeFoldersSection());
    outer->addWidget(scroller, 1);
}

AuthSettingsView::~AuthSettingsView()
{
    if (m_discardAlert)
        m_discardAlert->deleteLater();
}

QWidget *AuthSettingsView::makeSecuritySection()
{
    QVBoxLayout *stack = nullptr;
    m_securitySection = AuthSettingsLook::section(AuthSettingsLook::sectionTitle(QStringLiteral("auth.settings.security")), stack);
    m_lockSwitch = makeLockSwitch(m_store);
    stack->addWidget(m_lockSwitch);
    m_lockUnavailable = new PanelLabel(L("auth.lock.unavailable"), PanelText::caption(), PanelInk::warning());
    m_lockUnavailable->setObjectName(QStringLiteral("lockUnavailable"));
    m_lockUnavailable->setWordWrap(true);
    stack->addWidget(m_lockUnavailable);
    const auto follow = [this] {
        m_lockSwitch->setVisible(m_store.canLock());
        m_lockUnavailable->setVisible(!m_store.canLock());
    };
    connect(&m_store, &AuthenticatorStore::canLockChanged, this, follow);
    follow();
    return m_securitySection;
}

QWidget *AuthSettingsView::makeFoldersSection()
{
    QVBoxLayout *stack = nullptr;
    QWidget *box = AuthSettingsLook::section(AuthSettingsLook::sectionTitle(QStringLiteral("auth.settings.folders")), stack);
    m_noFolders = new AuthCard(12, PanelInk::surface(), PanelInk::hairline());
    m_noFolders->setObjectName(QStringLiteral("noFolders"));
    auto *note = new QVBoxLayout(m_noFolders);
    note->setContentsMargins(11, 11, 11, 11);
    auto *caption = new PanelLabel(L("auth.settings.noFolders"), PanelText::caption(), PanelInk::tertiary());
    caption->setWordWrap(true);
    note->addWidget(caption);
    stack->addWidget(m_noFolders);
    m_folderRows = new QVBoxLayout;
    m_folderRows->setSpacing(8);
    stack->addLayout(m_folderRows);

    auto *create = new QHBoxLayout;
    create->setSpacing(6);
    m_newFolder = new AuthField(L("auth.group.newFolder"), false);
    m_newFolder->setObjectName(QStringLiteral("newFolder"));
    create->addWidget(m_newFolder, 1);
    auto *add = new PaintedButton(
        QSize(30, 30),
        [this](QPainter &painter, const QRectF &area, const QString &) {
            painter.setOpacity(m_addFolder->isEnabled() ? 1 : 0.4);
            painter.fillPath(PanelShape::continuousRect(area, 8), PanelInk::withOpacity(PanelInk::accent(), 0.16));
            PanelShape::strokeInside(painter, area, 8, PanelInk::withOpacity(PanelInk::accent(), 0.22));
            paintSymbol(painter, QStringLiteral("plus"), 12, PanelInk::accent(), area.center());
        },
        [this] { addFolder(); });
    add->setObjectName(QStringLiteral("addFolder"));
    m_addFolder = add;
    create->addWidget(add);
    stack->addLayout(create);
    const auto enableAdd = [this] { m_addFolder->setEnabled(!AuthField::blankOfSpacesAndTabs(m_newFolder->text())); };
    connect(m_newFolder, &QLineEdit::textChanged, this, enableAdd);
    enableAdd();
    connect(&m_store, &AuthenticatorStore::snapshotChanged, this, &AuthSettingsView::rebuildFolders);
    rebuildFolders();
    return box;
}

void AuthSettingsView::rebuildFolders()
{
    LayoutReset::clear(*m_folderRows);
    const QList<Folder> folders = m_store.folders();
    m_noFolders->setVisible(folders.isEmpty());
    QPointer<AuthenticatorStore> store(&m_store);
    for (const Folder &folder : folders) {
        auto *row = new AuthCard(10, PanelInk::surface(), PanelInk::hairline());
        row->setProperty("name", folder.name);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 7, 10, 7);
        line->setSpacing(8);
        line->addWidget(SymbolBadge::plain(QStringLiteral("folder"), 11, PanelInk::white(0.6)));
        auto *name = new PanelLabel(folder.name, PanelText::font(12.5, QFont::Normal), PanelInk::primary());
        name->setWordWrap(false);
        line->addWidget(name, 1);
        const QUuid id = folder.id;
        const QString current = folder.name;
        auto *rename = rowIcon(QStringLiteral("pencil"), PanelInk::white(0.6), [this, id, current] { m_services.renameFolder(id, current); });
        rename->setObjectName(QStringLiteral("rename"));
        line->addWidget(rename);
        auto *remove = rowIcon(QStringLiteral("trash"), PanelInk::withOpacity(PanelInk::danger(), 0.8), [store, id] {
            if (store)
                store->deleteFolder(id);
        });
        remove->setObjectName(QStringLiteral("delete"));
        line->addWidget(remove);
        m_folderRows->addWidget(row);
    }
}

QStringList AuthSettingsView::folderNames() const
{
    QStringList names;
    for (int i = 0; i < m_folderRows->count(); ++i)
        names << m_folderRows->itemAt(i)->widget()->property("name").toString();
    return names;
}

QAbstractButton *AuthSettingsView::renameButton(int row) const
{
    QLayoutItem *item = m_folderRows->itemAt(row);
    return item ? item->widget()->findChild<QAbstractButton *>(QStringLiteral("rename")) : nullptr;
}

QAbstractButton *AuthSettingsView::deleteButton(int row) const
{
    QLayoutItem *item = m_folderRows->itemAt(row);
    return item ? item->widget()->findChild<QAbstractButton *>(QStringLiteral("delete")) : nullptr;
}

void AuthSettingsView::addFolder()
{
    const QString name = m_newFolder->text();
    if (AuthField::blankOfSpacesAndTabs(name))
        return;
    m_newFolder->clear();
    m_store.createFolder(name);
}

bool AuthSettingsView::hasOpenDialog() const
{
    return (m_discardAlert && m_discardAlert->isVisible()) || m_sync->hasOpenDialog();
}

void AuthSettingsView::requestClose()
{
    if (m_newFolder->text().trimmed().isEmpty()) {
        m_onClose();
        return;
    }
    m_discardAlert = AuthAlert::openDiscard(*this, m_onClose);
}

void AuthSettingsView::handleEscape()
{
    if (m_sync->closeDialog())
        return;
    if (m_discardAlert) {
        m_discardAlert->close();
        return;
    }
    requestClose();
}

} // namespace tavrix
