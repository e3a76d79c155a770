#pragma once

#include <QAbstractButton>

#include <memory>

namespace tavrix {

class PointingCursor;

// A filter chip of the history panel: a capsule holding its label, filled with the accent
// while its filter is the current one.
class ClipChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClipChip(const QString &label, QWidget *parent = nullptr);
    ~ClipChip() override;

    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_current = false;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
