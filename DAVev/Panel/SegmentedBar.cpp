#include "DAVev/Panel/SegmentedBar.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tavrix {

SegmentedBar::SegmentedBar(const QStringList &titles, std::function<void(int)> onSelect, QWidget *parent)
    : SegmentedBar(titles, std::move(onSelect), Look{}, SegmentChip::Look{}, parent)
{
}

SegmentedBar::SegmentedBar(const QStringList &titles, std::function<void(int)> onSelect, Look look, SegmentChip::Look chipLook,
                           QWidget *parent)
    : QWidget(parent), m_look(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(QMarginsF(look.inset, look.inset, look.inset, look.inset).toMargins());
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto *chip = new SegmentChip(titles.at(i), chipLook, this);
        chip->setSizePolicy(look.equalWidths ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(chip, look.equalWidths ? 1 : 0);
        m_chips << chip;
        connect(chip, &QAbstractButton::clicked, this, [this, i, onSelect] {
            if (i != m_selected && onSelect)
                onSelect(i);
        });
    }
    setSizePolicy(look.equalWidths ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedBar::setSelected(int index)
{
    m_selected = index;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setActive(i == index);
}

void SegmentedBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), m_look.radius), PanelInk::white(0.05));
}

} // namespace tavrix
