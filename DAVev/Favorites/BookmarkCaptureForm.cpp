#include "DAVev/Favorites/BookmarkCaptureForm.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/BookmarkCaptureModel.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/FavoritesUI.h"
#include "DAVev/Favorites/PopoverMenu.h"
#include "DAVev/Favorites/PopoverMenuRow.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"
#include "Platform/Runtime/Scheduler.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrix {

using favorites::FavoritesUI;
using favorites::PopoverMenu;
using favorites::PopoverMenuRow;

namespace {

constexpr double groupDot = 8;
constexpr double groupGap = 7;
constexpr double groupPaddingX = 11;

QFont captureFieldFont()
{
    return PanelText::font(13, QFont::Normal);
}

QFont groupButtonFont()
{
    return PanelText::font(12, QFont::Normal);
}

// The rounded ground of a capture field, its border following the field's focus.
class CaptureFieldBox : public QWidget {
public:
    CaptureFieldBox(QLineEdit &field, QWidget *parent) : QWidget(parent), m_field(field) { field.installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        painter.fillPath(PanelShape::continuousRect(area, 10), PanelInk::white(0.05));
        if (m_field.hasFocus())
            PanelShape::strokeInside(painter, area, 10, PanelInk::withOpacity(PanelInk::accent(), 0.75), 1.5);
        else
            PanelShape::strokeInside(painter, area, 10, PanelInk::white(0.10), 1);
    }

private:
    QLineEdit &m_field;
};

QLineEdit *captureLineEdit(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setFont(captureFieldFont());
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("background: transparent;"));
    ToolField::applyInk(*field);
    LineFieldBound::apply(*field);
    return field;
}

QIcon captureButtonIcon(const QString &symbol)
{
    return QIcon(QPixmap::fromImage(SymbolIcon::render(symbol, 14, PanelInk::primary(), 2)));
}

} // namespace

BookmarkCaptureForm::BookmarkCaptureForm(BookmarkCaptureModel &model, FavoritesStore &store, platform::Scheduler &scheduler,
                                         Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(store)
    , m_scheduler(scheduler)
    , m_callbacks(std::move(callbacks))
    , m_url(captureLineEdit(L("bookmark.url"), this))
    , m_title(captureLineEdit(L("bookmark.title.placeholder"), this))
    , m_newGroup(new QLineEdit(this))
{
    LineFieldBound::apply(*m_newGroup);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(makeField(L("bookmark.url.label"), m_url, QStringLiteral("globe")));
    column->addWidget(makeField(L("bookmark.title.label"), m_title, {}));
    column->addWidget(makeGroupRow());
    column->addWidget(makeFooter());
    column->addStretch(1);
    connect(m_url, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setUrl(text); });
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setTitle(text); });
    connect(m_newGroup, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setNewGroupName(text); });
    connect(m_url, &QLineEdit::returnPressed, this, &BookmarkCaptureForm::submit);
    connect(m_title, &QLineEdit::returnPressed, this, &BookmarkCaptureForm::submit);
    connect(m_newGroup, &QLineEdit::returnPressed, this, &BookmarkCaptureForm::confirmNewGroup);
    connect(&m_model, &BookmarkCaptureModel::changed, this, &BookmarkCaptureForm::refresh);
    refresh();
}

QAbstractButton &BookmarkCaptureForm::groupButton() const
{
    return *m_groupButton;
}

QAbstractButton &BookmarkCaptureForm::saveButton() const
{
    return *m_save;
}

QAbstractButton &BookmarkCaptureForm::cancelButton() const
{
    return *m_cancel;
}

QWidget *BookmarkCaptureForm::makeField(const QString &label, QLineEdit *field, const QString &symbol)
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *caption = new PanelLabel(label, PanelText::font(11, QFont::Normal), PanelInk::white(0.5), column);
    caption->setContentsMargins(2, 0, 0, 0);
    layout->addWidget(caption);
    auto *box = new CaptureFieldBox(*field, column);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(9);
    if (!symbol.isEmpty()) {
        auto *mark = new QLabel(box);
        mark->setPixmap(QPixmap::fromImage(SymbolIcon::render(symbol, 14, PanelInk::white(0.45), 2)));
        mark->setFixedSize(14, 14);
        mark->setScaledContents(true);
        row->addWidget(mark);
    }
    field->setParent(box);
    row->addWidget(field, 1);
    layout->addWidget(box);
    return column;
}

QWidget *BookmarkCaptureForm::makeGroupRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new PanelLabel(L("bookmark.group"), PanelText::font(12, QFont::Normal), PanelInk::white(0.5), row));

    m_picker = new QWidget(row);
    auto *picker = new QHBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    m_groupButton = new PaintedButton(
        {0, 28},
        [this](QPainter &painter, const QRectF &area, const QString &text) {
            painter.fillPath(PanelShape::continuousRect(area, 8), PanelInk::white(0.06));
            PanelShape::strokeInside(painter, area, 8, PanelInk::white(0.10), 1);
            double x = area.left() + groupPaddingX;
            painter.setPen(Qt::NoPen);
            painter.setBrush(FavoritesUI::color(m_model.group()));
            painter.drawEllipse(QRectF(x, area.center().y() - groupDot / 2, groupDot, groupDot));
            x += groupDot + groupGap;
            painter.setFont(groupButtonFont());
            painter.setPen(Qt::white);
            const double textWidth = QFontMetricsF(groupButtonFont()).horizontalAdvance(text);
            painter.drawText(QRectF(x, area.top(), textWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
            x += textWidth + groupGap;
            painter.drawImage(QPointF(x, area.center().y() - 5),
                              SymbolIcon::render(QStringLiteral("chevron.down"), 10, PanelInk::white(0.4), painter.device()->devicePixelRatioF()));
        },
        [this] { openGroupMenu(); }, m_picker);
    m_groupButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picker->addWidget(m_groupButton);
    picker->addStretch(1);
    layout->addWidget(m_picker, 1);

    m_entry = new QWidget(row);
    m_entry->setPalette(PanelInk::darkPalette());
    auto *entry = new QHBoxLayout(m_entry);
    entry->setContentsMargins(0, 0, 0, 0);
    m_newGroup->setParent(m_entry);
    m_newGroup->setPlaceholderText(L("bookmark.group.name"));
    m_newGroup->setMaximumWidth(180);
    m_confirmGroup = new QPushButton(captureButtonIcon(QStringLiteral("checkmark")), QString(), m_entry);
    m_cancelGroup = new QPushButton(captureButtonIcon(QStringLiteral("xmark")), QString(), m_entry);
    connect(m_confirmGroup, &QPushButton::clicked, this, &BookmarkCaptureForm::confirmNewGroup);
    connect(m_cancelGroup, &QPushButton::clicked, this, &BookmarkCaptureForm::closeNewGroup);
    entry->addWidget(m_newGroup);
    entry->addWidget(m_confirmGroup);
    entry->addWidget(m_cancelGroup);
    entry->addStretch(1);
    layout->addWidget(m_entry, 1);
    return row;
}

QWidget *BookmarkCaptureForm::makeFooter()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    const QFont cancelFont = PanelText::font(13, QFont::Normal);
    const QFont saveFont = PanelText::font(13, QFont::Medium);
    const QString cancelText = L("common.cancel");
    const QString saveText = L("common.save");
    const int height = int(std::ceil(QFontMetricsF(saveFont).height() + 16));
    m_cancel = new PaintedButton(
        {int(std::ceil(QFontMetricsF(cancelFont).horizontalAdvance(cancelText) + 36)), height},
        [cancelFont](QPainter &painter, const QRectF &area, const QString &text) {
            painter.fillPath(PanelShape::continuousRect(area, 9), PanelInk::white(0.06));
            painter.setFont(cancelFont);
            painter.setPen(PanelInk::white(0.75));
            painter.drawText(area, Qt::AlignCenter, text);
        },
        [this] { m_callbacks.onClose(); }, row);
    m_cancel->setText(cancelText);
    m_save = new PaintedButton(
        {int(std::ceil(QFontMetricsF(saveFont).horizontalAdvance(saveText) + 13 + 6 + 40)), height},
        [this, saveFont](QPainter &painter, const QRectF &area, const QString &text) {
            painter.setOpacity(saveOpacity());
            painter.fillPath(PanelShape::continuousRect(area, 9), PanelInk::accentGradient(area));
            const QImage glyph = SymbolIcon::render(QStringLiteral("bookmark.fill"), 13, Qt::white, painter.device()->devicePixelRatioF());
            painter.drawImage(QPointF(area.left() + 20, area.center().y() - 6.5), glyph);
            painter.setFont(saveFont);
            painter.setPen(Qt::white);
            painter.drawText(area.adjusted(20 + 13 + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        },
        [this] { submit(); }, row);
    m_save->setText(saveText);
    layout->addWidget(m_cancel);
    layout->addWidget(m_save);
    return row;
}

QString BookmarkCaptureForm::groupTitle() const
{
    return m_model.group().isEmpty() ? L("bookmark.group.default") : m_model.group();
}

double BookmarkCaptureForm::saveOpacity() const
{
    return m_model.canSave() ? 1.0 : 0.45;
}

void BookmarkCaptureForm::submit()
{
    if (m_model.canSave())
        m_callbacks.onSave();
}

void BookmarkCaptureForm::openGroupMenu()
{
    closePopovers();
    auto *menu = new PopoverMenu(200, *this);
    const auto choose = [this](const QString &group) {
        return [this, group] {
            m_model.setGroup(group);
            closePopovers();
        };
    };
    menu->addRow(new PopoverMenuRow(L("bookmark.group.default"), QStringLiteral("tray"), choose({})));
    for (const QString &group : m_store.groups())
        menu->addRow(new PopoverMenuRow(group, QStringLiteral("folder"), choose(group)));
    menu->addSeparator();
    menu->addRow(new PopoverMenuRow(L("bookmark.group.new"), QStringLiteral("plus"), [this] {
        closePopovers();
        m_model.setCreatingGroup(true);
        focusLater(m_newGroup);
    }));
    m_groupMenu = menu;
    menu->openUnder(*m_groupButton);
}

void BookmarkCaptureForm::confirmNewGroup()
{
    const QString name = m_model.newGroupName().trimmed();
    if (name.isEmpty())
        return;
    if (m_store.createGroup(name) || m_store.groups().contains(name))
        m_model.setGroup(name);
    closeNewGroup();
}

// The keys go on to the address, and Return to Save: moved before the field that has them
// hides, which would take them out of the card.
void BookmarkCaptureForm::closeNewGroup()
{
    m_url->setFocus(Qt::OtherFocusReason);
    m_model.setCreatingGroup(false);
    m_model.setNewGroupName({});
}

void BookmarkCaptureForm::focusLater(QLineEdit *field)
{
    m_scheduler.post([field = QPointer(field)] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

void BookmarkCaptureForm::closePopovers()
{
    if (m_groupMenu)
        m_groupMenu->close();
}

void BookmarkCaptureForm::refresh()
{
    if (m_url->text() != m_model.url())
        m_url->setText(m_model.url());
    if (m_title->text() != m_model.title())
        m_title->setText(m_model.title());
    if (m_newGroup->text() != m_model.newGroupName())
        m_newGroup->setText(m_model.newGroupName());
    m_picker->setVisible(!m_model.creatingGroup());
    m_entry->setVisible(m_model.creatingGroup());
    const QString name = m_model.newGroupName();
    m_confirmGroup->setEnabled(!QString(name).remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).isEmpty());
    const double textWidth = QFontMetricsF(groupButtonFont()).horizontalAdvance(groupTitle());
    m_groupButton->setLabel(groupTitle(), 2 * groupPaddingX + groupDot + groupGap + textWidth + groupGap + 10);
    m_save->setEnabled(m_model.canSave());
    m_save->update();
}

} // namespace tavrix
