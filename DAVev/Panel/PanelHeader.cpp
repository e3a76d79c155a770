#include "DAVev/Panel/PanelHeader.h"

#include "DAVev/Panel/PanelBadge.h"
#include "DAVev/Panel/PanelHotkeyBadge.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"

#include <QHBoxLayout>

namespace tavrix {

PanelHeader::PanelHeader(const QString &title, Options options, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(9);
    row->setContentsMargins(15, 13, 15, 13);
    if (options.icon) {
        row->addWidget(new SymbolBadge(*options.icon, {22, 12.5, PanelInk::accentBright(), PanelInk::withOpacity(PanelInk::accent(), 0.14), std::nullopt}),
                       0, Qt::AlignVCenter);
    }
    auto *titleLabel = new PanelLabel(title, PanelText::title(), PanelInk::primary());
    titleLabel->setObjectName(QStringLiteral("title"));
    row->addWidget(titleLabel, 0, Qt::AlignVCenter);
    if (options.count)
        row->addWidget(new PanelBadge(QString::number(*options.count), PanelInk::accent()), 0, Qt::AlignVCenter);
    // The flexible space is at least 8 wide; the layout's spacing lies on both of its sides.
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (options.trailing)
        row->addWidget(options.trailing, 0, Qt::AlignVCenter);
    if (options.hotkey)
        row->addWidget(new PanelHotkeyBadge(*options.hotkey), 0, Qt::AlignVCenter);
}

} // namespace tavrix
