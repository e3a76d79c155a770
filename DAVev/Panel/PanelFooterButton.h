#pragma once

#include <QAbstractButton>

#include <memory>

namespace tavrix {

class PointingCursor;

// The small text button of a tool panel's footer: the primary one in the accent colour on an
// accent-tinted card, the others quieter. Disabled, it is drawn at 40 % and takes no clicks.
class PanelFooterButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        bool primary = false;
        // With an edge: an accent line round the primary card, a hairline round the others.
        bool bordered = false;
        // The footer's only button, which closes the panel: a quiet one keeps secondary ink,
        // readable on its own.
        bool alone = false;
    };

    PanelFooterButton(const QString &title, Style style, QWidget *parent = nullptr);
    ~PanelFooterButton() override;

    void setTitle(const QString &title);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Style m_style;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
