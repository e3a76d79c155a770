#include "DAVev/Core/TextBound.h"
#include "DAVev/Favorites/BookmarkCaptureModel.h"
#include "DAVev/Favorites/BookmarkCaptureView.h"
#include "DAVev/Favorites/FavoritesPanelView.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "tests/Support/AuthenticatorAppFixture.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Snapshot.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QImage>

#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

using namespace tavrix;
using tavrix::test::ClipboardOwner;
using tavrix::test::FocusedTestWindow;
using tavrix::test::patienceMs;
using tavrix::test::Snapshot;
using tavrix::test::XDisplay;

namespace {

// Pixels far from the tip's most common colour in lightness: its text, when it shows any.
int contrastingPixels(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            std::tie(ground, most) = std::pair(it.key(), it.value());
    const int groundLightness = QColor(ground).lightness();
    int contrasting = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (std::abs(QColor(it.key()).lightness() - groundLightness) > 100)
            contrasting += it.value();
    return contrasting;
}

// The real application without a compositor, a front window to take Alt+C from.
class TavrixTipsX11 : public test::AuthenticatorAppFixture {
protected:
    static inline const QSize favoritesSize = ScaledPanelChrome::windowSize(FavoritesPanelView::contentSize, 1.0, false);

    // Where the bookmark panel puts its button to the favourites, on the same view made here.
    static QPoint favoritesButton()
    {
        test::ManualScheduler scheduler;
        FavoritesStore store(FavoritesStore::Storage::inMemory);
        BookmarkCaptureModel model;
        BookmarkCaptureView capture(model, store, scheduler, {[] {}, [] {}, [] {}, [](BookmarkBrowser) {}, [](FavoritesSync::Mode) {}});
        capture.setAttribute(Qt::WA_DontShowOnScreen);
        capture.show();
        const QAbstractButton &button = capture.favoritesButton();
        return button.mapTo(&capture, button.rect().center());
    }

    // The panel's picture once it has come to rest.
    bool waitForRest(unsigned long window) const
    {
        QImage previous;
        return QTest::qWaitFor(
            [&] {
                QTest::qWait(150);
                const QImage current = m_display.image(window);
                return !current.isNull() && std::exchange(previous, current) == current;
            },
            patienceMs);
    }
};

// A paste cut at a one-line field's bound is said by a tip under the field: the favourites'
// search, whose sheet makes its ground transparent, once left its tip a flat black strip.
TEST_F(TavrixTipsX11, ATipUnderAPanelFieldIsAboveThePanelAndShowsItsText)
{
    const QString line(TextBound::plainTextField.lineLength + 500, u'a');
    ClipboardOwner clipboard({"UTF8_STRING=" + line});
    ASSERT_TRUE(clipboard.owns());
    FocusedTestWindow front;
    const QPoint favoritesSpot = favoritesButton();
    start();
    ASSERT_TRUE(waitForHotkeys(1));

    const std::optional<unsigned long> capture = showBookmarkPanel(front);
    ASSERT_TRUE(capture) << "Alt+C showed no bookmark panel";
    ASSERT_TRUE(waitForRest(*capture));
    m_display.clickAt(m_display.geometry(*capture).topLeft() + favoritesSpot);
    std::optional<unsigned long> favorites;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (favorites = shownWindow(favoritesSize)).has_value(); }, patienceMs)) << "no favourites panel";
    ASSERT_TRUE(waitForRest(*favorites));

    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:v", "up:v", "up:Control_L"}));
    std::optional<unsigned long> tip;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = shownWindowOtherThan(favorites)).has_value(); }, patienceMs)) << "the cut showed no tip";
    EXPECT_TRUE(m_display.isAbove(*tip, *favorites)) << "the tip is under the panel";
    EXPECT_TRUE(m_display.geometry(*favorites).contains(m_display.geometry(*tip).topLeft())) << "the tip is not over the panel";
    QImage picture;
    const bool legible = QTest::qWaitFor([&] { return contrastingPixels(picture = m_display.image(*tip)) > 50; }, patienceMs);
    Snapshot::keep(picture, QStringLiteral("panel-field-tip"));
    EXPECT_TRUE(legible) << "the tip shows no text";
}

} // namespace
