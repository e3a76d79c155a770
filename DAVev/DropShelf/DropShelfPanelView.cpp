#include "DAVev/DropShelf/DropShelfPanelView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/FileList.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/DropShelf/DropShelfItemRow.h"
#include "DAVev/Panel/PanelEmptyState.h"
#include "DAVev/Panel/PanelFooterButton.h"
#include "DAVev/Panel/PanelHeader.h"
#include "DAVev/Panel/PanelScrollColumn.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/ToolAccent.h"
#include "Platform/Runtime/Scheduler.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrix {

namespace {

const QString symbol = QStringLiteral("tray.and.arrow.down");
bool takes(const QMimeData &data)
{
    return data.hasUrls() || data.hasImage() || data.hasText();
}

// The dashed outline over the entries while something is dragged over them; clicks pass through.
class DropOutline : public QWidget {
public:
    DropOutline(QWidget &content, QWidget *parent) : QWidget(parent), m_content(content)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(PanelInk::withOpacity(toolAccent(), 0.8), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({3, 2}); // 6 on, 4 off at a width of 2
        painter.setPen(pen);
        // Inset 8 from the content's edges, the line drawn inside that border.
        const QRectF outline = QRectF(m_content.geometry()).adjusted(9, 9, -9, -9);
        painter.drawPath(PanelShape::continuousRect(outline, 11));
    }

private:
    QWidget &m_content;
};

} // namespace

DropShelfPanelView::DropShelfPanelView(DropShelfStore &store, platform::Pasteboard &pasteboard, platform::Scheduler &scheduler,
                                       QWidget *parent)
    : QWidget(parent), m_store(store), m_pasteboard(pasteboard), m_scheduler(scheduler)
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_header = new QWidget;
    m_column->addWidget(m_header);
    m_column->addWidget(makeContent(), 1);
    m_column->addWidget(makeFooter());
    m_outline = new DropOutline(*m_content, this);
    m_outline->setGeometry(QRect(QPoint(), contentSize));
    m_outline->hide();
    connect(&store, &DropShelfStore::itemsChanged, this, &DropShelfPanelView::refresh);
    refresh();
}

DropShelfPanelView::~DropShelfPanelView()
{
    m_presenceTicker.cancel();
}

void DropShelfPanelView::watchFiles(bool watching)
{
    m_presenceTicker.cancel();
    if (!watching)
        return;
    m_presenceTicker = m_scheduler.every(presenceInterval, [view = QPointer(this)] {
        if (view)
            for (DropShelfItemRow *row : std::as_const(view->m_rows))
                row->checkPresence();
    });
}

QWidget *DropShelfPanelView::makeContent()
{
    m_content = new QStackedWidget;
    m_content->addWidget(new PanelEmptyState({symbol, L("dropshelf.empty"), L("dropshelf.emptyHint"), {}, {}, {}}, m_scheduler));
    m_list = new PanelScrollColumn(QMargins(12, 4, 12, 4), 6);
    m_content->addWidget(m_list);
    return m_content;
}

QWidget *DropShelfPanelView::makeFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(10);
    m_stash = new PanelFooterButton(L("dropshelf.stashClipboard"), {.primary = true, .bordered = true});
    m_clear = new PanelFooterButton(L("dropshelf.clear"), {.primary = false, .bordered = true});
    connect(m_stash, &QAbstractButton::clicked, this, &DropShelfPanelView::stashClipboard);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_store.clear(); });
    row->addWidget(m_stash);
    row->addStretch(1);
    row->addWidget(m_clear);
    return footer;
}

bool DropShelfPanelView::isShowingEmptyState() const
{
    return m_content->currentIndex() == 0;
}

// The header and buttons follow at once; the rows once the disk has been looked at.
void DropShelfPanelView::refresh()
{
    const QList<ShelfItem> &items = m_store.items();
    std::optional<int> count = items.isEmpty() ? std::nullopt : std::optional(int(items.size()));
    auto *header = new PanelHeader(L("dropshelf.title"), {symbol, LauncherModifier::chordHint(LauncherModifier::leftOption, QStringLiteral("B")), count, nullptr});
    delete m_column->replaceWidget(m_header, header);
    delete m_header;
    m_header = header;
    m_clear->setEnabled(!items.isEmpty());
    m_outline->raise();
    const quint64 inspection = ++m_inspection;
    const int side = DropShelfItemRow::thumbnailSize * 2;
    m_store.inspect(items, QSize(side, side), [view = QPointer(this), inspection](QList<DropShelfStore::DiskState> states) {
        if (!view || inspection != view->m_inspection)
            return;
        view->m_states = std::move(states);
        view->showRows();
    });
}

void DropShelfPanelView::showRows()
{
    // Later: the row whose click or remove button led here is still in its event handler.
    for (DropShelfItemRow *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const QList<ShelfItem> &items = m_store.items();
    m_content->setCurrentIndex(items.isEmpty() ? 0 : 1);
    for (qsizetype i = 0; i < items.size() && i < m_states.size(); ++i) {
        const ShelfItem item = items.at(i);
        DropShelfItemRow::Actions actions{
            [this, item] { copy(item); },
            [this, id = item.id] { m_store.remove(id); },
            [this, item] { return dragDataFor(item, m_store); },
        };
        auto *row = new DropShelfItemRow(item, m_states.at(i), m_copiedID == item.id, std::move(actions));
        m_list->append(row);
        m_rows << row;
    }
}

std::optional<platform::Pasteboard::Offer> DropShelfPanelView::offerFor(const ShelfItem &item, const DropShelfStore &store)
{
    platform::Pasteboard::Offer offer;
    switch (item.kind) {
    case ShelfItem::Kind::file:
        // File managers paste the file itself; other applications get the path.
        offer.text = item.value;
        offer.items = FileList::offerItems({QUrl::fromLocalFile(item.value)});
        return offer;
    case ShelfItem::Kind::text: offer.text = item.value; return offer;
    case ShelfItem::Kind::image:
        offer.png = store.imageBytes(item);
        if (!offer.png || QImage::fromData(*offer.png).isNull())
            return std::nullopt;
        return offer;
    }
    return std::nullopt;
}

QMimeData *DropShelfPanelView::dragDataFor(const ShelfItem &item, const DropShelfStore &store)
{
    auto data = std::make_unique<QMimeData>();
    switch (item.kind) {
    case ShelfItem::Kind::file:
        data->setUrls({QUrl::fromLocalFile(item.value)});
        data->setText(item.value);
        break;
    case ShelfItem::Kind::text: data->setText(item.value); break;
    case ShelfItem::Kind::image: {
        const std::optional<QByteArray> png = store.imageBytes(item);
        const std::optional<QString> path = store.imagePath(item);
        if (!png || !path)
            return nullptr;
        data->setData(platform::Pasteboard::png, *png);
        data->setUrls({QUrl::fromLocalFile(*path)});
        break;
    }
    }
    return data.release();
}

// Nothing is cleared before the content is in hand: an entry whose picture is gone leaves the
// clipboard as it was, and shows no check mark.
void DropShelfPanelView::copy(const ShelfItem &item)
{
    const std::optional<platform::Pasteboard::Offer> offer = offerFor(item, m_store);
    if (!offer)
        return;
    m_pasteboard.write(*offer);
    m_copiedID = item.id;
    showRows();
    m_scheduler.after(flashDuration, [view = QPointer(this), id = item.id] {
        if (!view || view->m_copiedID != id)
            return;
        view->m_copiedID.reset();
        view->showRows();
    });
}

void DropShelfPanelView::stashClipboard()
{
    m_pasteboard.read({platform::Pasteboard::Selection::clipboard, DropShelfStore::clipboardFormats()}, this,
                      [this](const platform::Pasteboard::Reading &reading) {
                          if (reading.outcome == platform::Pasteboard::Reading::Outcome::noAnswer) {
                              Log::event(QStringLiteral("dropshelf"), QStringLiteral("stash: the clipboard's owner did not answer"));
                              flashStash(L("clip.ownerNoAnswer"), failureDuration);
                              return;
                          }
                          m_store.addFromClipboard(reading.contents, [view = QPointer(this)](bool added) {
                              if (view && added)
                                  view->flashStash(L("dropshelf.stashed"), flashDuration);
                          });
                      });
}

void DropShelfPanelView::flashStash(const QString &title, double duration)
{
    m_stash->setTitle(title);
    // A later flash lives its own time.
    m_scheduler.after(duration, [view = QPointer(this), title] {
        if (view && view->m_stash->text() == title)
            view->m_stash->setTitle(L("dropshelf.stashClipboard"));
    });
}

// Each URL is one entry: a local file by its path, anything else as its full address.
// Without URLs the picture is taken, else the text.
bool DropShelfPanelView::handleDrop(const QMimeData &data)
{
    if (data.hasUrls() && !data.urls().isEmpty()) {
        for (const QUrl &url : data.urls()) {
            if (url.isLocalFile())
                m_store.addFile(url.toLocalFile());
            else
                m_store.addText(url.toString(QUrl::FullyEncoded));
        }
        return true;
    }
    if (data.hasImage()) {
        m_store.addImage(qvariant_cast<QImage>(data.imageData()));
        return true;
    }
    if (data.hasText()) {
        m_store.addText(data.text());
        return true;
    }
    return false;
}

void DropShelfPanelView::setDropTargeted(bool targeted)
{
    m_dropTargeted = targeted;
    m_outline->setVisible(targeted);
}

void DropShelfPanelView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takes(*event->mimeData()))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropTargeted(true);
}

void DropShelfPanelView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void DropShelfPanelView::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    if (!handleDrop(*event->mimeData()))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace tavrix
