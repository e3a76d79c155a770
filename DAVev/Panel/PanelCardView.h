#pragma once

#include <QGraphicsView>

#include <functional>
#include <optional>

class QGraphicsProxyWidget;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelGlass;
class PanelPop;
class PanelPresentation;
class ThemeStore;

// The content of a panel window: the card centred in it with its drawn drop shadow, scaled
// by the panel scale and popped in and out by the presentation. With a glass size the card
// is `content` on glass in the theme's tint; without one the content sizes and glasses itself.
// Input reaches the scaled card where it is drawn.
class PanelCardView : public QGraphicsView {
    Q_OBJECT
public:
    struct Options {
        std::optional<QSize> glassSize;
        double cornerRadius = 18;
        std::function<bool()> reduceMotion;
    };

    PanelCardView(ThemeStore &themeStore, PanelPresentation &presentation, platform::Scheduler &scheduler, QWidget *content, Options options,
                  QWidget *parent = nullptr);

    PanelPop &pop() const { return *m_pop; }
    // The glass, when this view draws it.
    PanelGlass *glass() const { return m_glass; }
    QGraphicsProxyWidget *card() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    ThemeStore &m_themeStore;
    PanelPop *m_pop;
    PanelGlass *m_glass = nullptr;
    QGraphicsProxyWidget *m_card;
};

} // namespace tavrix
