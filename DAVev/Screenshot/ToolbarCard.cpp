#include "DAVev/Screenshot/ToolbarCard.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Screenshot/ToolbarButtonStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double cardOverhang = ToolbarButtonStyle::overhang;

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedSize(int(1 + 2 * cardOverhang), 26); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(cardOverhang, 0, 1, 26), PanelInk::withOpacity(PanelInk::primary(), 0.12));
    }
};

} // namespace

ToolbarCard::ToolbarCard(double spacing, QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Items carry the overhang on each side; margins and spacing make up the rest.
    const int margin = int(padding - cardOverhang);
    m_row->setContentsMargins(margin, margin, margin, margin);
    m_row->setSpacing(int(spacing - 2 * cardOverhang));
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.25f));
    shadow->setBlurRadius(2 * 8);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
}

void ToolbarCard::addDivider()
{
    m_row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
}

void ToolbarCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(PanelShape::continuousRect(bounds, radius), PanelInk::withOpacity(opaqueGlass(), 0.92));
    PanelShape::strokeInside(painter, bounds, radius, PanelInk::white(0.1));
}

} // namespace tavrix
