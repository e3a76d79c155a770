#include "DAVev/Panel/PanelHintTitle.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"

#include <QHBoxLayout>

namespace tavrix {

PanelHintTitle::PanelHintTitle(const QString &title, const QString &hint, QMargins margins, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(margins);
    row->setSpacing(0);
    row->addWidget(new PanelLabel(title, PanelText::font(13.5, QFont::Medium), PanelInk::primary()));
    row->addStretch(1);
    row->addWidget(new PanelLabel(hint, PanelText::font(10.5, QFont::Normal), PanelInk::white(0.3)));
}

} // namespace tavrix
