#pragma once

#include "Platform/Media/MoviePlayer.h"

#include <QWidget>

namespace tavrix {

// Shows the player's latest picture fitted into the view keeping its shape, with black bands
// where it does not reach, and asks the player for pictures of the view's size in device pixels.
class PlayerView final : public QWidget {
public:
    explicit PlayerView(platform::MoviePlayer &player, QWidget *parent = nullptr);
    ~PlayerView() override;

    // Where the picture lands in the view's coordinates; empty before the first picture.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    platform::MoviePlayer &m_player;
};

} // namespace tavrix
