#include "DAVev/Screenshot/VideoEditor/PlayerView.h"

#include "tests/Support/FakeMoviePlayer.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::FakeMoviePlayer;

namespace {

QImage playerPicture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QColor viewPixel(PlayerView &view, int x, int y)
{
    return view.grab().toImage().pixelColor(x, y);
}

} // namespace

TEST(PlayerView, FitsThePictureWithBlackBands)
{
    struct Row {
        QSize picture;
        QRectF landed;
        QPoint band;
    };
    for (const Row &row : std::vector<Row>{{QSize(160, 90), QRectF(0, 43.75, 200, 112.5), QPoint(100, 20)},
                                           {QSize(90, 160), QRectF(43.75, 0, 112.5, 200), QPoint(20, 100)},
                                           {QSize(400, 400), QRectF(0, 0, 200, 200), QPoint(-1, -1)}}) {
        SCOPED_TRACE(row.picture.width());
        FakeMoviePlayer player;
        PlayerView view(player);
        view.resize(200, 200);
        player.show(playerPicture(row.picture, Qt::red));
        EXPECT_EQ(view.pictureRect(), row.landed);
        EXPECT_EQ(viewPixel(view, 100, 100), QColor(Qt::red));
        if (row.band.x() >= 0) {
            EXPECT_EQ(viewPixel(view, row.band.x(), row.band.y()), QColor(Qt::black));
        }
    }
}

TEST(PlayerView, AsksForPicturesOfItsSizeAndShowsEachNewOne)
{
    FakeMoviePlayer player;
    {
        PlayerView view(player);
        view.resize(320, 180);
        view.show();
        EXPECT_EQ(player.pictureSize, QSize(320, 180) * view.devicePixelRatioF());
        EXPECT_EQ(viewPixel(view, 160, 90), QColor(Qt::black));
        EXPECT_TRUE(view.pictureRect().isEmpty());
        player.show(playerPicture(QSize(320, 180), Qt::blue));
        EXPECT_EQ(viewPixel(view, 160, 90), QColor(Qt::blue));
        player.show(playerPicture(QSize(320, 180), Qt::green));
        EXPECT_EQ(viewPixel(view, 160, 90), QColor(Qt::green));
    }
    // A view that has gone is no longer told.
    EXPECT_FALSE(player.onPicture);
}
