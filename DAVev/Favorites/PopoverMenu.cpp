#include "DAVev/Favorites/PopoverMenu.h"

#include "DAVev/Favorites/PopoverMenuRow.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelText.h"

#include <QVBoxLayout>

#include <algorithm>

namespace tavrix::favorites {

PopoverMenu::PopoverMenu(int width, QObject &owner) : m_column(new QVBoxLayout(this))
{
    connect(&owner, &QObject::destroyed, this, &QWidget::close);
    setFixedWidth(width);
    m_column->setContentsMargins(contentMargins(6));
    m_column->setSpacing(1);
}

PopoverMenuRow *PopoverMenu::addRow(PopoverMenuRow *row)
{
    m_column->addWidget(row);
    return row;
}

void PopoverMenu::addSeparator()
{
    auto *rule = new QWidget(this);
    auto *layout = new QVBoxLayout(rule);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->addWidget(PanelRule::horizontal(PanelInk::hairline()));
    m_column->addWidget(rule);
}

void PopoverMenu::addHeading(const QString &text)
{
    auto *heading = new PanelLabel(text, PanelText::font(11, QFont::Normal), PanelInk::secondary(), this);
    heading->setContentsMargins(8, 0, 8, 2);
    m_column->addWidget(heading);
}

void PopoverMenu::addWidget(QWidget *widget)
{
    m_column->addWidget(widget);
}

void PopoverMenu::openUnder(const QWidget &anchor)
{
    // A title longer in this language than the menu was made for widens it rather than being cut.
    setFixedWidth(std::max(minimumWidth(), m_column->sizeHint().width()));
    fitToContent();
    popUp(anchor.mapToGlobal(QPoint(anchor.width() / 2, anchor.height())));
}

} // namespace tavrix::favorites
