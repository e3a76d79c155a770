#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace tavrix {

// A symbol centred on a filled circle, optionally ringed by a hairline: the header's icon and
// the empty state's picture.
class SymbolBadge : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double side;
        double symbolSize;
        QColor symbolColour;
        QColor fill;
        std::optional<QColor> hairline;
    };

    SymbolBadge(QString symbol, Style style, QWidget *parent = nullptr);
    // The symbol alone, in a square box of `box` points (`size` when none is given).
    static SymbolBadge *plain(const QString &symbol, double size, const QColor &colour, double box = 0);
    QSize sizeHint() const override;
    // Dims the badge as it draws: an opacity effect draws nothing inside a panel card.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
    Style m_style;
    double m_opacity = 1;
};

} // namespace tavrix
