#pragma once

#include "DAVev/Binding/Binding.h"
#include "DAVev/Core/RGBAColor.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/PanelPalette.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelCardView;

// One key of the launcher keyboard: an empty cap with the key's name, or a tile for the key's
// binding (the icon of its application, file or folder, a globe for an address, or the
// feature's symbol on its colour). Hovered, it grows by 6.75 points each way, casts a shadow and
// shows the binding's name above itself; those are drawn by a sibling above every other cap.
// It only reports intents; the host changes the bindings.
class KeyCapView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const Binding &)> onRun;
        std::function<void(const QString &token)> onBindEmpty;
        std::function<void(const QString &token)> onRebind;
        std::function<void(const QString &token)> onDelete;
        // The dragged token first, then this key's token.
        std::function<void(const QString &dragged, const QString &target)> onSwap;
    };

    static constexpr double hoverGrowth = 6.75;
    static constexpr double bubbleRise = 36;

    KeyCapView(KeyCap cap, QSizeF size, PanelPalette palette, std::optional<Binding> binding, Callbacks callbacks,
               QWidget *parent = nullptr);
    ~KeyCapView() override;

    const KeyCap &cap() const { return m_cap; }
    const std::optional<Binding> &binding() const { return m_binding; }
    void setBinding(std::optional<Binding> binding);
    void setPalette(const PanelPalette &palette);

    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    // Not hovered and fully down at once, without the spring.
    void putAtRest();
    // With a scheduler the growth and the shadow follow the pointer on a spring (response
    // 0.26 s, damping 0.6); without one they change at once.
    void setAnimationScheduler(platform::Scheduler *scheduler) { m_scheduler = scheduler; }
    // What the card shows where the cap rests when the cap is not drawn, at the given device
    // pixels per point: a lift laid over the card's still (which holds the cap at rest) covers
    // the resting cap with it, as the live cap draws nothing under its lift.
    using Ground = std::function<QImage(double devicePixels)>;
    void setGround(Ground ground) { m_ground = std::move(ground); }
    // 0 at rest, 1 fully lifted.
    double liftProgress() const { return m_progress; }
    bool dropTargeted() const { return m_dropTargeted; }

    double cornerRadius() const { return cornerRadius(m_size); }
    static double cornerRadius(QSizeF size);
    // Horizontal and vertical factors at the current lift (6.75 points more each way when fully lifted).
    QSizeF hoverScale() const;
    QSizeF scaleAt(double progress) const;
    // "Space" reads as the localised word, the arrows as glyphs, every other token as itself.
    static QString capLabel(const QString &token);
    static double labelFontSize(const QString &label, double height);
    // The feature's localised name for a catalogue feature, else the binding's label; nothing for an empty key.
    std::optional<QString> displayName() const;
    QString accessibilityText() const;

    // A secondary click shows this menu: Bind for an empty key, Rebind and Delete for a bound one.
    std::unique_ptr<QMenu> makeContextMenu();
    // The drag payload: this key's token as plain text.
    std::unique_ptr<QMimeData> dragPayload() const;
    QPixmap dragPreview() const;
    // Handles a drop of `data` on this key; false (nothing called) when it carries no text or
    // only this key's own token.
    bool acceptDrop(const QMimeData &data);

    // Draws the cap at rest or hovered into `rect` (the cap's own size), without growth or shadow.
    void paintCap(QPainter &painter, const QRectF &rect) const;
    QImage restingImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    class Lift;

    void click();
    void startDrag();
    void setDropTargeted(bool targeted);
    void paintEmpty(QPainter &painter, const QRectF &rect) const;
    void paintBound(QPainter &painter, const QRectF &rect) const;
    void paintTile(QPainter &painter, const QRectF &rect, const QString &systemImage, const RGBAColor &color) const;
    void paintStrip(QPainter &painter, const QRectF &rect) const;
    void paintBadge(QPainter &painter, const QRectF &rect) const;
    // Everything the cap's look is drawn from, for the pictures kept of it.
    PanelImageKey lookKey(const char *kind, double ratio) const;
    // The whole points the fully lifted cap covers around the cap's own top-left.
    QRect liftedArea() const;
    // The cap fully lifted (grown, without shadow) in its current look, drawn once per look.
    QImage liftedImage(double ratio) const;
    static QImage clearPicture(QSizeF size, double ratio);
    void refresh();
    bool liftShown() const;
    void animateLift();
    // Runs a change of the lift: drawn live, it leaves the card's still as it is.
    void changeLift(const std::function<void()> &change);
    void setProgress(double progress);
    // While the card shows its still: the lift as a layer over it.
    void layLift(bool lifted, bool lookChanged);
    void paintLayer(QPainter &painter) const;
    // The card shows its still from now on, or its live widgets again.
    void followStill(bool shown);
    // The lift drawn at `progress` differs visibly from the one drawn last.
    bool liftShowsOtherwise(double progress) const;
    const QIcon &pathIcon(const QString &path) const;

    KeyCap m_cap;
    QSizeF m_size;
    PanelPalette m_palette;
    std::optional<Binding> m_binding;
    Callbacks m_callbacks;
    bool m_hovering = false;
    bool m_dropTargeted = false;
    QPoint m_pressPosition;
    bool m_pressed = false;
    QPointer<Lift> m_lift;
    platform::Scheduler *m_scheduler = nullptr;
    double m_progress = 0;
    double m_drawnProgress = 0; // the lift's, when it was last asked to repaint
    double m_animationFrom = 0;
    double m_animationStart = 0;
    platform::TimerHandle m_ticker;
    QPointer<PanelCardView> m_card;
    Ground m_ground;
    // The lift is laid over the card's still, and has changed since the live widgets showed it.
    bool m_laid = false;
    QRect m_layerReach;
    bool m_laidMoving = false;
    bool m_liveBehind = false;
    // The ring or the bubble changed: the next step draws anew.
    bool m_lookChanged = false;
    // The icon of the bound path, asked again whenever the path changes.
    mutable QString m_iconPath;
    mutable QIcon m_icon;
};

} // namespace tavrix
