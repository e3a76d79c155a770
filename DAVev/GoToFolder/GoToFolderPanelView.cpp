#include "DAVev/GoToFolder/GoToFolderPanelView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/GoToFolder/GoToFolderRow.h"
#include "DAVev/GoToFolder/GoToFolderService.h"
#include "DAVev/Panel/FieldPalette.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelHintTitle.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelScrollColumn.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

namespace tavrix {

namespace {

QWidget *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, PanelInk::hairline());
    line->setPalette(palette);
    return line;
}

} // namespace

GoToFolderPanelView::GoToFolderPanelView(GoToFolderService &service, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent), m_service(service), m_onOpen(std::move(onOpen))
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHintTitle(L("gotofolder.title"), LauncherModifier::chordHint(LauncherModifier::leftOption, QStringLiteral(".")), QMargins(15, 13, 15, 10)));
    column->addWidget(makeFieldRow());
    column->addWidget(divider());
    column->addWidget(makeList(), 1);
}

QWidget *GoToFolderPanelView::makeFieldRow()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(15, 0, 15, 12);
    row->setSpacing(10);
    auto *folder = new QLabel;
    folder->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("folder"), 13, PanelInk::tertiary(), devicePixelRatioF())));
    row->addWidget(folder);

    m_field = new QLineEdit;
    LineFieldBound::apply(*m_field);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    m_field->setFont(mono);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_TranslucentBackground);
    m_field->setPlaceholderText(L("gotofolder.placeholder"));
    FieldPalette::apply(*m_field, PanelInk::primary(), PanelInk::quaternary());
    connect(m_field, &QLineEdit::textChanged, this, &GoToFolderPanelView::refresh);
    row->addWidget(m_field, 1);

    m_notFound = new PanelLabel(L("gotofolder.notfound"), PanelText::font(11, QFont::Normal), QColor(255, 149, 0));
    m_notFound->hide();
    row->addWidget(m_notFound);
    return box;
}

QWidget *GoToFolderPanelView::makeList()
{
    m_list = new PanelScrollColumn(QMargins(10, 6, 10, 6), 2);
    m_recentsTitle = new PanelLabel(L("gotofolder.recent"), PanelText::section(), PanelInk::quaternary());
    m_recentsTitle->setContentsMargins(12, 6, 12, 2);
    m_list->append(m_recentsTitle);
    m_recentsTitle->hide();
    return m_list;
}

// Each showing starts with an empty field and the recents: the text of the last showing, kept
// unselected, had the next typing appended to it.
void GoToFolderPanelView::appear()
{
    m_field->setFocus();
    m_field->clear();
    refresh();
}

// Every edit drops the choice and the hint at once; the list follows when the worker answers.
void GoToFolderPanelView::refresh()
{
    setInvalid(false);
    setSelected(-1);
    m_service.list(m_field->text(), GoToFolder::panelLimit, [view = QPointer(this)](const QList<GoToFolderEntry> &entries, bool recents) {
        if (view)
            view->showEntries(entries, recents);
    });
}

void GoToFolderPanelView::showEntries(const QList<GoToFolderEntry> &entries, bool recents)
{
    qDeleteAll(m_rows);
    m_rows.clear();
    m_entries = entries;
    m_showingRecents = recents;
    m_selected = -1;
    m_recentsTitle->setVisible(recents && !entries.isEmpty());
    for (int index = 0; index < entries.size(); ++index) {
        auto *row = new GoToFolderRow(entries.at(index), [this, index] { openRow(index); });
        m_list->append(row);
        m_rows << row;
    }
}

void GoToFolderPanelView::setSelected(int index)
{
    m_selected = index;
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setHighlighted(i == index);
}

void GoToFolderPanelView::setInvalid(bool invalid)
{
    m_invalid = invalid;
    m_notFound->setVisible(invalid);
}

void GoToFolderPanelView::moveSelection(int delta)
{
    const int count = int(m_entries.size());
    if (count > 0)
        setSelected(std::max(std::min(m_selected + delta, count - 1), -1));
}

void GoToFolderPanelView::autocomplete()
{
    const int index = m_selected >= 0 ? m_selected : 0;
    if (index >= m_entries.size())
        return;
    const GoToFolderEntry &entry = m_entries.at(index);
    m_field->setText(entry.isDir ? entry.path + QStringLiteral("/") : entry.path);
}

void GoToFolderPanelView::submit()
{
    if (m_selected >= 0 && m_selected < m_entries.size()) {
        openRow(m_selected);
        return;
    }
    m_service.open(m_field->text(), [view = QPointer(this)](bool opened) {
        if (!view)
            return;
        if (opened)
            view->m_onOpen();
        else
            view->setInvalid(true);
    });
}

void GoToFolderPanelView::openRow(int index)
{
    const GoToFolderEntry entry = m_entries.at(index);
    m_service.openEntry(entry);
    m_onOpen();
}

} // namespace tavrix
