#include "DAVev/Panel/PanelCardView.h"

#include "DAVev/Panel/PanelGlass.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/ThemeStore.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>

namespace tavrix {

namespace {

constexpr double shadowOpacity = 0.4;
constexpr double shadowRadius = 26; // a standard deviation; Qt's blur radius is twice that
constexpr double shadowDrop = 10;

} // namespace

PanelCardView::PanelCardView(ThemeStore &themeStore, PanelPresentation &presentation, platform::Scheduler &scheduler, QWidget *content,
                             Options options, QWidget *parent)
    : QGraphicsView(parent), m_themeStore(themeStore)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setBackgroundBrush(Qt::NoBrush);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    auto *scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(Qt::NoBrush);
    setScene(scene);

    QWidget *card = content;
    if (options.glassSize) {
        m_glass = new PanelGlass(content, *options.glassSize, panel_theme::tint(themeStore.theme()), options.cornerRadius);
        card = m_glass;
        connect(&themeStore, &ThemeStore::themeChanged, this, [this](PanelTheme theme) { m_glass->setTint(panel_theme::tint(theme)); });
    }
    card->setAttribute(Qt::WA_TranslucentBackground);
    m_card = scene->addWidget(card);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
    shadow->setBlurRadius(2 * shadowRadius);
    shadow->setOffset(0, shadowDrop);
    m_card->setGraphicsEffect(shadow);

    auto reduceMotion = options.reduceMotion ? options.reduceMotion : [] { return false; };
    m_pop = new PanelPop(presentation, scheduler, std::move(reduceMotion), this);
    connect(m_pop, &PanelPop::frameChanged, this, &PanelCardView::place);
    connect(&themeStore, &ThemeStore::panelScaleChanged, this, &PanelCardView::place);
    place();
}

void PanelCardView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    place();
}

void PanelCardView::place()
{
    const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
    scene()->setSceneRect(area);
    setSceneRect(area);
    const QSizeF size = m_card->size();
    m_card->setTransformOriginPoint(size.width() / 2, size.height() / 2);
    m_card->setPos(area.center() - QPointF(size.width() / 2, size.height() / 2));
    m_card->setScale(m_themeStore.panelScale() * m_pop->scale());
    m_card->setOpacity(m_pop->opacity());
    viewport()->update();
}

} // namespace tavrix
