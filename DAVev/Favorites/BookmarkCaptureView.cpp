#include "DAVev/Favorites/BookmarkCaptureView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/BookmarkCaptureForm.h"
#include "DAVev/Favorites/BookmarkCaptureModel.h"
#include "DAVev/Favorites/FavoritesUI.h"
#include "DAVev/Favorites/PopoverMenu.h"
#include "DAVev/Favorites/PopoverMenuRow.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelAlert.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrix {

using favorites::FavoritesUI;
using favorites::PopoverMenu;
using favorites::PopoverMenuRow;

BookmarkCaptureView::BookmarkCaptureView(BookmarkCaptureModel &model, FavoritesStore &store, platform::Scheduler &scheduler,
                                         Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_scheduler(scheduler), m_callbacks(std::move(callbacks))
{
    setFixedSize(contentSize);
    m_form = new BookmarkCaptureForm(model, store, scheduler, {m_callbacks.onSave, m_callbacks.onClose}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(makeHeader());
    column->addWidget(m_form, 1);
}

QWidget *BookmarkCaptureView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(FavoritesUI::iconBadge(QStringLiteral("bookmark.fill"), header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new PanelLabel(L("bookmark.capture.title"), PanelText::font(15, QFont::Medium), Qt::white, header));
    titles->addWidget(new PanelLabel(L("bookmark.capture.subtitle"), PanelText::font(11, QFont::Normal), PanelInk::white(0.45), header));
    row->addLayout(titles);
    row->addStretch(1);
    m_syncButton = iconButton(QStringLiteral("arrow.triangle.2.circlepath"), L("bookmark.sync.title"), [this] { openSyncMenu(); }, header);
    m_importButton = iconButton(QStringLiteral("rectangle.portrait.and.arrow.forward"), L("bookmark.import"),
                                [this] { openImportMenu(); }, header);
    m_favoritesButton = iconButton(QStringLiteral("list.bullet"), L("bookmark.viewAll"), [this] { m_callbacks.onShowFavorites(); }, header);
    row->addWidget(m_syncButton);
    row->addWidget(m_importButton);
    row->addWidget(m_favoritesButton);
    return header;
}

QAbstractButton *BookmarkCaptureView::iconButton(const QString &symbol, const QString &help, std::function<void()> action,
                                                 QWidget *parent)
{
    auto *button = new PaintedButton(
        {30, 30},
        [symbol](QPainter &painter, const QRectF &area, const QString &) {
            painter.fillPath(PanelShape::continuousRect(area, 8), PanelInk::white(0.06));
            const QImage glyph = SymbolIcon::render(symbol, 15, PanelInk::white(0.78), painter.device()->devicePixelRatioF());
            painter.drawImage(area.center() - QPointF(7.5, 7.5), glyph);
        },
        std::move(action), parent);
    button->setToolTip(help);
    return button;
}

void BookmarkCaptureView::appear()
{
    m_form->focusAddressLater();
}

void BookmarkCaptureView::openSyncMenu()
{
    closeTransient();
    auto *menu = new PopoverMenu(200, *this);
    menu->addRow(new PopoverMenuRow(L("bookmark.sync.merge"), QStringLiteral("arrow.triangle.merge"), [this] {
        closeTransient();
        m_callbacks.onSync(FavoritesSync::Mode::merge);
    }));
    menu->addSeparator();
    menu->addRow(new PopoverMenuRow(L("bookmark.sync.localWins"), QStringLiteral("arrow.up.circle"),
                                    [this] { chooseOneSided(FavoritesSync::Mode::localWins); }));
    menu->addRow(new PopoverMenuRow(L("bookmark.sync.remoteWins"), QStringLiteral("arrow.down.circle"),
                                    [this] { chooseOneSided(FavoritesSync::Mode::remoteWins); }));
    m_syncMenu = menu;
    menu->openUnder(*m_syncButton);
}

void BookmarkCaptureView::openImportMenu()
{
    closeTransient();
    auto *menu = new PopoverMenu(180, *this);
    const auto entry = [this, menu](const QString &key, const QString &letter, QColor colour, BookmarkBrowser browser) {
        menu->addRow(new PopoverMenuRow(L(key), QString(),
                                        [this, browser] {
                                            closeTransient();
                                            m_callbacks.onImport(browser);
                                        },
                                        false, PopoverMenuRow::Chip{letter, colour}));
    };
    entry(QStringLiteral("bookmark.import.firefox"), QStringLiteral("F"), PanelInk::rgb(0.12, 0.53, 0.90), BookmarkBrowser::firefox);
    entry(QStringLiteral("bookmark.import.chrome"), QStringLiteral("C"), PanelInk::rgb(0.20, 0.66, 0.33), BookmarkBrowser::chrome);
    m_importMenu = menu;
    menu->openUnder(*m_importButton);
}

void BookmarkCaptureView::chooseOneSided(FavoritesSync::Mode mode)
{
    closeTransient();
    m_pendingSyncMode = mode;
    m_scheduler.post([self = QPointer(this)] {
        if (self)
            self->raiseConfirm();
    });
}

void BookmarkCaptureView::raiseConfirm()
{
    const bool remote = m_pendingSyncMode == FavoritesSync::Mode::remoteWins;
    QMessageBox *box = PanelAlert::make(*this, L("bookmark.sync.confirm.title"));
    box->setInformativeText(L(remote ? QStringLiteral("bookmark.sync.confirm.remote") : QStringLiteral("bookmark.sync.confirm.local")));
    QAbstractButton *ok = box->addButton(L("common.ok"), QMessageBox::AcceptRole);
    box->setDefaultButton(box->addButton(L("common.cancel"), QMessageBox::RejectRole));
    connect(box, &QMessageBox::buttonClicked, this, [this, ok](QAbstractButton *button) {
        if (button == ok && m_pendingSyncMode)
            m_callbacks.onSync(*m_pendingSyncMode);
    });
    m_confirm = box;
    box->open();
}

void BookmarkCaptureView::closeTransient()
{
    for (PopoverMenu *menu : {m_syncMenu.data(), m_importMenu.data()})
        if (menu)
            menu->close();
    m_form->closePopovers();
    if (m_confirm)
        m_confirm->reject();
}

} // namespace tavrix
