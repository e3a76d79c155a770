#include "DAVev/Panel/LayoutReset.h"

#include <QLayout>
#include <QWidget>

namespace tavrix {

void LayoutReset::discardLater(QWidget &widget)
{
    widget.setParent(nullptr);
    widget.deleteLater();
}

void LayoutReset::clear(QLayout &layout)
{
    while (QLayoutItem *item = layout.takeAt(0)) {
        if (QWidget *widget = item->widget())
            discardLater(*widget);
        else if (QLayout *inner = item->layout())
            clear(*inner);
        delete item;
    }
}

} // namespace tavrix
