#pragma once

#include "DAVev/Screenshot/ToolbarCard.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace tavrix {

class CaptureToolState;
class ToolbarButton;
class ToolbarControl;

namespace platform {
class Scheduler;
}

// The capture toolbar: the main row of tools and actions on one card and, below it, the
// options of the chosen tool or the long-shot bar on a second card that slides in from the
// top edge with a fade. It draws `state` and changes it; it changes nothing else.
class CaptureToolbar : public QWidget {
    Q_OBJECT
public:
    enum class SecondCard { none, options, longShot };
    static constexpr double stackSpacing = 10;
    static constexpr double bottomPadding = 34;
    static constexpr double transition = 0.15;

    CaptureToolbar(CaptureToolState &state, platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~CaptureToolbar() override;

    static SecondCard secondCardFor(const CaptureToolState &state);
    ToolbarCard *mainCard() const { return m_main; }
    // The second card shown for the current tool; null when there is none.
    ToolbarCard *secondCard() const { return m_second; }
    bool isAnimating() const { return m_ticker.isValid() && !m_ticker.isCancelled(); }

    bool showColorBoard() const { return m_colorBoard != nullptr; }
    void setShowColorBoard(bool show);
    QWidget *colorBoardPopup() const { return m_colorBoard; }
    // The board closed, by a pick or a click outside it.
    std::function<void()> onColorBoardClosed;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMainRow();
    ToolbarCard *buildSecondCard();
    void addOptions(ToolbarCard &card);
    void addLongBar(ToolbarCard &card);
    ToolbarButton *addButton(ToolbarCard &card, const QString &symbol, const QString &labelKey,
                             std::function<void()> action, std::function<bool()> selected = {});
    void refreshSelection();
    void toolChanged();
    void tick();
    void placeCards();
    // The window cut to the cards where nothing translucent can show.
    void outlineWindow();

    CaptureToolState &m_state;
    platform::Scheduler &m_scheduler;
    ToolbarCard *m_main = nullptr;
    QPointer<ToolbarCard> m_second;
    QPointer<QWidget> m_entering;
    QPointer<QWidget> m_leaving;
    QPointer<QWidget> m_moreColors;
    QPointer<QWidget> m_colorBoard;
    struct Selection {
        QPointer<ToolbarControl> control;
        std::function<bool()> selected;
    };
    std::vector<Selection> m_selections;
    int m_secondSignature = -1;
    platform::TimerHandle m_ticker;
    double m_startedAt = 0;
    double m_progress = 1;
};

} // namespace tavrix
