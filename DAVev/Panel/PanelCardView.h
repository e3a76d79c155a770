#pragma once

#include "Platform/Desktop/StillPresenter.h"

#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QGraphicsProxyWidget;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelGlass;
class PanelPop;
class PanelPresentation;
class SceneChangeWatch;
class ThemeStore;

// The content of a panel window: the card centred in it with its drawn drop shadow, scaled
// by the panel scale and popped in and out by the presentation. With a glass size the card
// is `content` on glass in the theme's tint; without one the content sizes and glasses itself.
// Input reaches the scaled card where it is drawn.
//
// While the card pops in or fades out it is drawn from a still picture of itself, taken when
// the animation starts and again only when the content changes (with `mendsStill`, only the
// changed parts are drawn and sent again, while little of it changes); the shadow is made once per
// size, scale and theme. The card and its shadow are put together into one picture only
// where a frame needs it: by the display server for its frames, by the client when Qt paints
// a scaled or faded frame. The live widgets take over when the animation ends, without drawing
// (the still is their very picture at rest), or at once when input arrives during it. Where the
// display server can scale and fade the still itself, it is sent there once and frames are drawn
// by the server; Qt's own painting stays the way grabs and other platforms draw them.
//
// Parts of the content that come and go over the rest (a key's lift) are never in the still: it
// shows them at rest. While the still is shown their owners lay them over it as layers, small
// pictures of their own that every frame lays over the still with its scale and opacity.
class PanelCardView : public QGraphicsView {
    Q_OBJECT
public:
    struct Options {
        std::optional<QSize> glassSize;
        double cornerRadius = 18;
        std::function<bool()> reduceMotion;
        // For content that changes in small parts as it pops in (keys under a moving pointer):
        // the still is drawn and sent anew only where it changed.
        bool mendsStill = false;
    };

    PanelCardView(ThemeStore &themeStore, PanelPresentation &presentation, platform::Scheduler &scheduler, QWidget *content, Options options,
                  QWidget *parent = nullptr);
    ~PanelCardView() override;

    // The window a user sees `widget` in: the card view's window when the widget is drawn
    // through a card's scene. A dialog parented there opens as a window of its own; parented
    // inside the scene, it was drawn into the card and cut at the card's edges.
    static QWidget *hostWindow(QWidget &widget);

    PanelPop &pop() const { return *m_pop; }
    // The glass, when this view draws it.
    PanelGlass *glass() const { return m_glass; }
    QGraphicsProxyWidget *card() const;
    // True while frames come from the still picture rather than the live widgets.
    bool drawsStill() const;

    // The card view that draws `widget` through its scene, if any.
    static PanelCardView *drawing(QWidget &widget);
    // While the still is shown, `owner`'s layer from now on: `paint` draws it onto a clear
    // picture in the content's points, within `area`. `moving`: it changes again at once (a
    // spring), and the live widgets take over only once every layer has come to rest.
    void setLayer(const QObject *owner, const QRectF &area, const std::function<void(QPainter &)> &paint, bool moving);
    void clearLayer(const QObject *owner);
    // Runs `change`, whose repaints are drawn live but leave the still as it is (it shows what
    // they change at rest).
    void changeApartFromStill(const std::function<void()> &change);
    // True while the still is drawn: what is kept apart from it draws as at rest.
    bool rendersStill() const { return m_rendersStill; }

signals:
    // The still is shown from now on (true): the owners of what is kept apart from it lay their
    // layers over it. The live widgets draw again (false): the owners show live what their layers
    // showed, which the last frame has drawn already.
    void stillShownChanged(bool shown);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    class CardProxy;
    struct Layer {
        int id = 0;
        QImage image;
        QRect pixels; // in the card's device pixels at rest
        bool moving = false;
    };
    struct Shadow {
        QImage image;
        QRectF rect; // relative to the card's top-left corner, at the panel scale
        QSizeF cardSize;
        double scale = 0;
        double ratio = 0;
    };

    void frame();
    // The pop's frame would show otherwise than the last one drawn: an edge of the card a
    // device pixel away, or another opacity.
    bool movesVisibly() const;
    // The pop's values as the last frame drew them (the pop's own before a show's first frame):
    // every paint between frames shows that frame, as the window's outline does.
    struct DrawnFrame {
        double scale;
        double opacity;
    };
    DrawnFrame shown() const;
    // The card's rectangle as drawn at `pop`, and with its shadow where that is drawn.
    QRectF drawnCard(double pop) const;
    QRectF frameArea(double pop) const;
    void place();
    void takeStill();
    // Brings the still up to date where the content asked to be drawn anew since it was last
    // drawn, drawing only there: the parts of the card (in its own points) drawn anew, or
    // nothing when the still is to be taken anew (much of it changed, or its parts would not
    // land on whole device pixels).
    std::optional<QRegion> mendStill();
    // Sends the still's `parts` to the server in place of what it held there.
    bool mendServerStill(const QRegion &parts);
    // Shows the card's `parts` anew in the frame on screen.
    void showMended(const QRegion &parts);
    void goLive();
    // Drops the layers: the owners show live what they showed.
    void handOverLayers();
    // The pop has come to rest but a layer has not: the still stays until it has.
    bool awaitsLayers() const;
    // Sends every layer to the server, which holds the still; false when it could not take one.
    bool sendLayers();
    platform::StillPresenter::Layer serverLayer(const Layer &layer) const;
    // The layer's place at the panel scale, relative to the card's top-left corner.
    QRectF layerRect(const Layer &layer) const;
    // Shows anew the card's parts (in its own points) where a layer was and is.
    void showLayerChange(const QRect &before, const QRect &after);
    void drawLayers(QPainter &painter, const QRectF &resting) const;
    // Input during the pop-in: the live widgets draw from now on.
    void interrupt();
    bool fadingOut() const;
    // Has the server draw the current frame from the still, only in `only` (window coordinates)
    // unless that is empty; false when it cannot.
    bool presentInServer(const QRegion &only = {});
    // True when this frame grew the window's outline beyond `before`, over a frame the server
    // drew: the server draws it whole at the expose of the grown outline.
    bool awaitsGrownOutline(const QRegion &before);
    // The still is in the server, sent now if need be; false when the server cannot draw it.
    bool sendStill();
    bool uploadStill();
    void releaseServerStill();
    // Sought once the window has a native handle; null where the server cannot present.
    platform::StillPresenter *presenter();
    // `forServer`: drawn where the server can read it, when it can; over `ground`.
    QImage renderCard(bool forServer, const QColor &ground = Qt::transparent);
    // The shadow with the card over it, covering the shadow's rectangle; made on first use.
    const QImage &composedStill();
    // Made from `card` when given, else from a fresh rendering of the card.
    const Shadow &shadow(const QImage *card = nullptr);
    // The shadow made is the one for the card's size, scale and ratio.
    bool shadowFits() const;
    // The still in device pixels, and its layers for the server.
    QRect stillArea() const;
    platform::StillPresenter::Layer shadowLayer() const;
    platform::StillPresenter::Layer cardLayer() const;
    // The card's rectangle at the panel scale and full pop size, on whole pixels.
    QRectF restingRect() const;
    // Where nothing shows through the window (no compositing manager): no shadow, no fade, and
    // the window cut to the card as drawn.
    bool drawsOpaque() const;
    double shownOpacity(double opacity) const;
    // Saves `painter` and sets it to draw the card's resting place as the shown frame has it.
    void beginShownFrame(QPainter &painter) const;
    void outlineWindow(double pop);
    void endEditing();

    ThemeStore &m_themeStore;
    double m_cornerRadius;
    PanelPop *m_pop;
    PanelGlass *m_glass = nullptr;
    CardProxy *m_card;
    // The card as the still shows it, and the still put together when a paint needed it.
    QImage m_stillCard;
    QImage m_still;
    QRectF m_stillRect; // relative to the card's top-left corner, at the panel scale
    bool m_stillStale = false;
    // Taken on the opaque ground of a window cut to its outline: at rest it is the very picture
    // the live widgets draw there, and covers its place whole at any scale.
    bool m_stillOnGround = false;
    // Input during the animation: the live widgets draw until it ends.
    bool m_interrupted = false;
    // The animation has ended; the next paint is its last still frame.
    bool m_releaseStill = false;
    Shadow m_shadow;
    std::unique_ptr<platform::StillPresenter> m_presenter;
    // The window the presenter was sought for.
    QPointer<QWindow> m_presenterWindow;
    bool m_stillInServer = false;
    // The window shows a frame the server drew from the still in it.
    bool m_serverFrameShown = false;
    // Qt flushed a paint over the server's frame, which no frame has covered since.
    bool m_flushedOverFrame = false;
    // None before the first frame of a show.
    std::optional<DrawnFrame> m_drawn;
    // Where the content changed since the still was drawn, while the still is mended.
    std::unique_ptr<SceneChangeWatch> m_changes;
    std::map<const QObject *, Layer> m_layers;
    int m_nextLayerId = 0;
    bool m_rendersStill = false;
    // A frame is being drawn: a layer set meanwhile shows in it.
    bool m_framing = false;
};

} // namespace tavrix
