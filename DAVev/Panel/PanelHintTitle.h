#pragma once

#include <QMargins>
#include <QWidget>

namespace tavrix {

// A small tool panel's title row: the title on the left, its chord as a quiet hint on the right.
class PanelHintTitle : public QWidget {
    Q_OBJECT
public:
    PanelHintTitle(const QString &title, const QString &hint, QMargins margins, QWidget *parent = nullptr);
};

} // namespace tavrix
