#include "DAVev/AirDrop/AirDropPanelView.h"

#include "DAVev/AirDrop/AirDropDropTray.h"
#include "DAVev/AirDrop/AirDropSummary.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelHeader.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelSurface.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// What the card leaves the detail line beside its thumbnail and its button.
constexpr int detailWidth = 200;

// Drawn for a 2x screen and kept at that ratio, so it shows `size` points large and sharp.
QPixmap symbolPixmap(const QString &name, double size, const QColor &colour)
{
    return QPixmap::fromImage(SymbolIcon::render(name, size, colour, 2));
}

PanelLabel *airDropSymbolLabel(const QString &name, double size, const QColor &colour)
{
    auto *label = new PanelLabel({}, PanelText::caption(), colour);
    label->setPixmap(symbolPixmap(name, size, colour));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

AirDropPanelView::AirDropPanelView(platform::Pasteboard &pasteboard, platform::Scheduler &scheduler, Callbacks callbacks,
                                   QWidget *parent)
    : QWidget(parent), m_pasteboard(pasteboard), m_scheduler(scheduler), m_callbacks(std::move(callbacks))
{
    setFixedSize(contentSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHeader(L(QStringLiteral("airdrop.title")),
                                      {.icon = QStringLiteral("airplayaudio"), .hotkey = LauncherModifier::chordHint(LauncherModifier::leftOption, QStringLiteral("F"))}));
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(14, 0, 14, 14);
    inset->setSpacing(12);
    column->addLayout(inset, 1);

    m_tray = new AirDropDropTray({
        .onDrop = [this](const QList<QUrl> &files) { drop(files); },
        .onRaise = [this] {
            if (m_callbacks.onRaise)
                m_callbacks.onRaise();
        },
    });
    inset->addWidget(m_tray);
    inset->addWidget(makeCard());
    inset->addWidget(makeFilesRow());

    m_hint = new PanelLabel({}, PanelText::label(), PanelInk::warning());
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->hide();
    inset->addWidget(m_hint);
    inset->addStretch(1);
    m_card->hide();
}

QWidget *AirDropPanelView::makeCard()
{
    m_card = new PanelSurface({PanelInk::surface()}, 12);
    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(11, 9, 11, 9);
    row->setSpacing(10);
    m_thumbnail = new PanelLabel({}, PanelText::caption(), PanelInk::white(0.6));
    m_thumbnail->setFixedSize(34, 26);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    row->addWidget(m_thumbnail);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_cardTitle = new PanelLabel({}, PanelText::font(11.5, QFont::Medium), PanelInk::primary());
    m_cardTitle->setTextFormat(Qt::PlainText);
    m_cardDetail = new PanelLabel({}, PanelText::font(10, QFont::Normal), PanelInk::white(0.4));
    m_cardDetail->setTextFormat(Qt::PlainText);
    lines->addWidget(m_cardTitle);
    lines->addWidget(m_cardDetail);
    row->addLayout(lines, 1);
    row->addSpacing(8);
    auto *pillTitle = new PanelLabel(L(QStringLiteral("airdrop.send")), PanelText::font(11, QFont::Medium), PanelInk::accentBright());
    pillTitle->setContentsMargins(12, 4, 12, 4);
    m_sendPill = new PanelPlainButton(pillTitle, [this] { sendClipboard(); },
                                      PanelPlainButton::Fill{PanelInk::withOpacity(PanelInk::accent(), 0.14), 11,
                                                             PanelInk::withOpacity(PanelInk::accent(), 0.22)});
    row->addWidget(m_sendPill, 0, Qt::AlignVCenter);
    return m_card;
}

QWidget *AirDropPanelView::makeFilesRow()
{
    auto *face = new QWidget;
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(10);
    auto *icon = airDropSymbolLabel(QStringLiteral("doc.badge.plus"), 14, PanelInk::white(0.55));
    icon->setFixedWidth(20);
    row->addWidget(icon);
    row->addWidget(new PanelLabel(L(QStringLiteral("airdrop.src.file")), PanelText::font(12, QFont::Normal), PanelInk::white(0.85)), 1);
    row->addWidget(airDropSymbolLabel(QStringLiteral("chevron.right"), 11, PanelInk::white(0.25)));
    m_filesRow = new PanelPlainButton(face, [this] { chooseFiles(); },
                                      PanelPlainButton::Fill{PanelInk::surface(), 10, PanelInk::hairline()});
    return m_filesRow;
}

void AirDropPanelView::refreshPreview()
{
    m_pasteboard.read({platform::Pasteboard::Selection::clipboard, AirDropService::clipboardFormats()}, this,
                      [this](const platform::Pasteboard::Reading &reading) { showPreview(AirDropService::clipboardPreview(reading.contents)); });
}

void AirDropPanelView::showPreview(const AirDropService::ClipboardPreview &preview)
{
    using Kind = AirDropService::ClipboardPreview::Kind;
    m_card->setVisible(preview.kind != Kind::empty);
    if (preview.kind == Kind::empty)
        return;
    const AirDropSummary summary = AirDropSummary::of(preview);
    m_cardTitle->setText(L(QStringLiteral("airdrop.src.clipboard")) + QStringLiteral(" · ") + summary.kind);
    m_detail = summary.detail;
    m_cardDetail->setText(m_cardDetail->fontMetrics().elidedText(m_detail, Qt::ElideRight, detailWidth));
    if (preview.kind == Kind::image) {
        m_thumbnail->setPixmap(QPixmap::fromImage(preview.image.scaled(QSize(34, 26), Qt::KeepAspectRatioByExpanding,
                                                                        Qt::SmoothTransformation)
                                                      .copy(0, 0, 34, 26)));
        return;
    }
    const QString symbol = preview.kind == Kind::files ? QStringLiteral("doc.fill") : QStringLiteral("text.alignleft");
    m_thumbnail->setPixmap(symbolPixmap(symbol, 13, PanelInk::white(0.6)));
}

void AirDropPanelView::showHint(const QString &text)
{
    m_hint->setText(text);
    m_hint->show();
    // A newer hint lives its own time; an older timer leaves it alone.
    m_scheduler.after(hintLife, [self = QPointer(this), text] {
        if (self && self->m_hint->text() == text)
            self->m_hint->hide();
    });
}

void AirDropPanelView::sendClipboard()
{
    m_pasteboard.read({platform::Pasteboard::Selection::clipboard, AirDropService::clipboardFormats()}, this,
                      [this](const platform::Pasteboard::Reading &reading) {
                          if (reading.outcome == platform::Pasteboard::Reading::Outcome::noAnswer) {
                              showHint(L(QStringLiteral("clip.ownerNoAnswer")));
                              return;
                          }
                          const QVariantList items = AirDropService::clipboardItems(reading.contents);
                          if (items.isEmpty()) {
                              showHint(L(QStringLiteral("airdrop.empty.clipboard")));
                              return;
                          }
                          m_callbacks.onSend(items);
                      });
}

void AirDropPanelView::chooseFiles()
{
    const QList<QUrl> files = m_callbacks.chooseFiles ? m_callbacks.chooseFiles(*this) : QList<QUrl>{};
    if (files.isEmpty())
        return;
    QVariantList items;
    for (const QUrl &file : files)
        items << QVariant(file);
    m_callbacks.onSend(items);
}

void AirDropPanelView::drop(const QList<QUrl> &files)
{
    if (files.isEmpty()) {
        showHint(L(QStringLiteral("airdrop.empty.drop")));
        return;
    }
    QVariantList items;
    for (const QUrl &file : files)
        items << QVariant(file);
    m_callbacks.onSend(items);
}

QString AirDropPanelView::cardTitle() const
{
    return m_card->isHidden() ? QString() : m_cardTitle->text();
}

QString AirDropPanelView::cardDetail() const
{
    return m_card->isHidden() ? QString() : m_detail;
}

QString AirDropPanelView::hint() const
{
    return m_hint->isHidden() ? QString() : m_hint->text();
}

} // namespace tavrix
