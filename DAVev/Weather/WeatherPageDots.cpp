#include "DAVev/Weather/WeatherPageDots.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tavrix {

namespace {

class DotMark : public QWidget {
public:
    DotMark(bool location, bool current) : m_location(location), m_current(current)
    {
        setFixedSize(WeatherPageDots::hitSide, WeatherPageDots::hitSide);
    }

private:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = m_current ? QColor(Qt::white) : PanelInk::quaternary();
        const QPointF centre = QRectF(rect()).center();
        if (m_location) {
            const QImage symbol = SymbolIcon::render(QStringLiteral("location.fill"), 7, colour, devicePixelRatioF());
            painter.drawImage(centre - QPointF(3.5, 3.5), symbol);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, 3, 3);
    }

    bool m_location;
    bool m_current;
};

} // namespace

WeatherPageDots::WeatherPageDots(int count, int current, std::function<void(int)> goTo, QWidget *parent)
    : QWidget(parent), m_current(current)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(7);
    layout->addStretch();
    for (int i = 0; i < count; ++i) {
        auto *dot = new PanelPlainButton(new DotMark(i == 0, i == current), [goTo, i] { goTo(i); });
        m_dots << dot;
        layout->addWidget(dot);
    }
    layout->addStretch();
}

} // namespace tavrix
