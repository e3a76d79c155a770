#include "DAVev/Authenticator/GroupPickerView.h"
#include "DAVev/Panel/LayoutReset.h"

#include "DAVev/Authenticator/AuthAlert.h"
#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/AuthSheetHeader.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr double pickerRowHeight = 26;

// A choice row: optional folder symbol, the title, and the check mark while chosen.
PaintedButton *choiceRow(const QString &title, bool withIcon, bool marked, std::function<void()> action)
{
    auto *row = new PaintedButton(
        QSize(320, int(pickerRowHeight)),
        [title, withIcon, marked](QPainter &painter, const QRectF &area, const QString &) {
            const double ratio = painter.device()->devicePixelRatioF();
            double x = area.left();
            if (withIcon) {
                painter.drawImage(QRectF(x, area.center().y() - 6, 12, 12),
                                  SymbolIcon::render(QStringLiteral("folder"), 12, PanelInk::white(0.6), ratio));
                x += 12 + 8;
            }
            painter.setFont(PanelText::font(12.5, QFont::Normal));
            painter.setPen(PanelInk::primary());
            painter.drawText(QRectF(x, area.top(), area.right() - x - 20, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(painter.font()).elidedText(title, Qt::ElideRight, area.right() - x - 20));
            if (marked)
                painter.drawImage(QRectF(area.right() - 12, area.center().y() - 6, 12, 12),
                                  SymbolIcon::render(QStringLiteral("checkmark"), 12, PanelInk::accent(), ratio));
        },
        std::move(action));
    row->setText(title);
    row->setProperty("marked", marked);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return row;
}

QCoro::Task<void> createAndFile(QPointer<AuthenticatorStore> store, QUuid accountID, QString name)
{
    if (!store)
        co_return;
    const std::optional<QUuid> folder = co_await store->createFolder(std::move(name));
    if (folder && store)
        co_await store->setFolder(accountID, folder);
}

} // namespace

GroupPickerView::GroupPickerView(AuthenticatorStore &store, QUuid accountID, EscapeActionRouter &escapeRouter,
                                 platform::Scheduler &, std::function<void()> onClose, QWidget *parent)
    : AuthSheet(escapeRouter, escapeId, parent), m_store(store), m_accountID(accountID), m_onClose(std::move(onClose))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AuthSheetHeader(L("auth.group.title"), [this] { requestClose(); }));

    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(6);
    stack->addWidget(new PanelLabel(L("auth.group.folder"), PanelText::font(11, QFont::DemiBold), PanelInk::white(0.5)));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    stack->addLayout(m_rows);

    auto *create = new QHBoxLayout;
    create->setSpacing(6);
    create->setContentsMargins(0, 2, 0, 0);
    m_field = new AuthField(L("auth.group.newFolder"), false);
    create->addWidget(m_field, 1);
    auto *button = new PaintedButton(
        QSize(30, 30),
        [this](QPainter &painter, const QRectF &area, const QString &) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(isEnabled() && m_add->isEnabled() ? 1 : 0.4);
            painter.fillPath(PanelShape::continuousRect(area, 8), PanelInk::withOpacity(PanelInk::accent(), 0.16));
            painter.drawImage(QRectF(area.center().x() - 6, area.center().y() - 6, 12, 12),
                              SymbolIcon::render(QStringLiteral("plus"), 12, PanelInk::accent(), painter.device()->devicePixelRatioF()));
        },
        [this] { add(); });
    button->setObjectName(QStringLiteral("addFolder"));
    m_add = button;
    create->addWidget(button);
    stack->addLayout(create);
    stack->addStretch(1);
    scroller->setWidget(body);
    // The scroll area fills what it holds; here the glass shows through.
    body->setAutoFillBackground(false);
    column->addWidget(scroller, 1);

    const auto enableAdd = [this] { m_add->setEnabled(!AuthField::blankOfSpacesAndTabs(m_field->text())); };
    connect(m_field, &QLineEdit::textChanged, this, enableAdd);
    enableAdd();
    connect(&m_store, &AuthenticatorStore::snapshotChanged, this, &GroupPickerView::rebuildRows);
    rebuildRows();
}

GroupPickerView::~GroupPickerView()
{
    if (m_alert)
        m_alert->deleteLater();
}

std::optional<QUuid> GroupPickerView::currentFolder() const
{
    for (const VaultAccount &account : m_store.snapshot().accounts)
        if (account.id() == m_accountID && !account.isDeleted)
            return account.folderId;
    return std::nullopt;
}

void GroupPickerView::rebuildRows()
{
    LayoutReset::clear(*m_rows);
    const std::optional<QUuid> folder = currentFolder();
    const QUuid id = m_accountID;
    QPointer<AuthenticatorStore> store(&m_store);
    m_rows->addWidget(choiceRow(L("auth.group.none"), false, !folder, [store, id] {
        if (store)
            store->setFolder(id, std::nullopt);
    }));
    for (const Folder &each : m_store.folders()) {
        const QUuid folderId = each.id;
        m_rows->addWidget(choiceRow(each.name, true, folder == folderId, [store, id, folderId] {
            if (store)
                store->setFolder(id, folderId);
        }));
    }
}

QStringList GroupPickerView::rowTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_rows->count(); ++i)
        titles << static_cast<QAbstractButton *>(m_rows->itemAt(i)->widget())->text();
    return titles;
}

int GroupPickerView::markedRow() const
{
    for (int i = 0; i < m_rows->count(); ++i)
        if (m_rows->itemAt(i)->widget()->property("marked").toBool())
            return i;
    return -1;
}

QAbstractButton *GroupPickerView::row(int index) const
{
    return index >= 0 && index < m_rows->count() ? static_cast<QAbstractButton *>(m_rows->itemAt(index)->widget()) : nullptr;
}

void GroupPickerView::add()
{
    if (AuthField::blankOfSpacesAndTabs(m_field->text()))
        return;
    const QString name = m_field->text();
    m_field->clear();
    createAndFile(QPointer(&m_store), m_accountID, name);
}

void GroupPickerView::requestClose()
{
    if (m_alert) {
        m_alert->close();
        return;
    }
    if (m_field->text().trimmed().isEmpty()) {
        m_onClose();
        return;
    }
    m_alert = AuthAlert::openDiscard(*this, [self = QPointer(this)] {
        if (self)
            self->m_onClose();
    });
}

} // namespace tavrix
