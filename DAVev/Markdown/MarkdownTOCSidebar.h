#pragma once

#include <QString>
#include <QWidget>

namespace tavrix {

class MarkdownModel;
class MDEditingBridge;
class MDHeadingList;
class MDLineChannel;

// The table-of-contents column beside the editor: the headings of the model's render copy,
// rescanned at each change of it, the one the reader is in marked. A click jumps there and the
// column stays.
class MarkdownTOCSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int narrowest = 150;
    static constexpr int ideal = 200;
    static constexpr int widest = 300;

    MarkdownTOCSidebar(MarkdownModel &model, MDLineChannel &scroll, MDEditingBridge &bridge, QWidget *parent = nullptr);

    MDHeadingList &list() const { return *m_list; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rescan(const QString &renderText);

    MDHeadingList *m_list;
    QString m_scanned;
};

} // namespace tavrix
