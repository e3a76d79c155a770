#include "tests/App/EditorWindow.h"
#include "tests/App/RecordingMediaApp.h"
#include "tests/Media/MovieProbe.h"
#include "tests/Media/RecordingFixtures.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/FocusedTestWindow.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::FocusedTestWindow;
using tavrix::test::TavrixRecordingMedia;

namespace {

// The application with a take in its editor, ended by SIGTERM.
class TavrixQuitMedia : public TavrixRecordingMedia {
protected:
    // Alt+S, `region` dragged out, Start, `seconds` of recording and Stop: the editor has the take.
    void recordIntoEditor(FocusedTestWindow &front, const QRect &region, int seconds)
    {
        ASSERT_NO_FATAL_FAILURE(freeze(front));
        QRect startBar;
        ASSERT_NO_FATAL_FAILURE(select(region, startBar));
        ASSERT_NO_FATAL_FAILURE(start(startBar, "[record] started region"));
        QTest::qWait(seconds * 1000);
        const std::optional<QRect> stop = stopButton();
        ASSERT_TRUE(stop) << "no Stop button";
        m_display.clickAt(stop->center());
        ASSERT_TRUE(AppProcess::waitForLogLine("[record] editor source attached tavrix_rec_"));
        const std::optional<unsigned long> editor = test::editorWindow(m_display, m_app.processId());
        ASSERT_TRUE(editor) << "no editor window";
        // The filmstrip shows the take: nothing of the editor's loading is left under way.
        const std::optional<QRect> bar = trimBar(*editor);
        ASSERT_TRUE(bar) << "no trim bar in the editor";
        ASSERT_TRUE(waitUntil([&] {
            const QImage strip = test::PaintedWindow::rootPixels(m_display.get(), *bar);
            int recorded = 0;
            for (int y = 0; y < strip.height(); ++y)
                for (int x = 0; x < strip.width(); ++x)
                    recorded += test::isPaintedColour(strip.pixel(x, y));
            return recorded > strip.width() * strip.height() / 2;
        })) << "the filmstrip never showed the take";
    }

    // SIGTERM ends the application promptly and cleanly; the whole take is on the Desktop, once.
    void expectEndsWithTheWholeTake(double takeSeconds)
    {
        QElapsedTimer ending;
        ending.start();
        EXPECT_EQ(AppProcess::terminate(m_app), 0) << "SIGTERM did not end the application";
        EXPECT_LT(ending.elapsed(), 8000);
        ASSERT_EQ(desktopMovies().size(), 1) << desktopMovies().join(", ").toStdString();
        const test::Movie movie = test::readMovie(theMovie());
        ASSERT_TRUE(movie.opened);
        ASSERT_EQ(movie.tracks.size(), 2u);
        EXPECT_EQ(movie.tracks[0].pictures, int(movie.tracks[0].decodeTimes.size())) << "the movie does not decode to its last frame";
        // Unedited: as long as the take, less what a loaded machine brings late.
        EXPECT_GT(movie.tracks[0].endSeconds(), takeSeconds - 1);
        EXPECT_GT(movie.tracks[1].endSeconds(), takeSeconds - 1);
    }
};

TEST_F(TavrixQuitMedia, SigtermWithTheEditorOpenEndsTheApplicationAndKeepsTheTake)
{
    test::SinkTone tone;
    FocusedTestWindow front(test::paintedArea, test::paintedColour & 0xffffff);
    ASSERT_NO_FATAL_FAILURE(recordIntoEditor(front, QRect(320, 220, 301, 201), 3));
    expectEndsWithTheWholeTake(3);
    EXPECT_TRUE(AppProcess::log().contains("[record] take saved on quit: tavrix_"));
}

TEST_F(TavrixQuitMedia, SigtermWhileTheEditorSavesEndsTheApplicationAndKeepsTheTake)
{
    test::SinkTone tone;
    // Large and long enough that the export is still under way when the signal comes.
    FocusedTestWindow front(test::wholeScreen, test::paintedColour & 0xffffff);
    ASSERT_NO_FATAL_FAILURE(recordIntoEditor(front, QRect(100, 60, 1201, 801), 5));
    ASSERT_TRUE(test::saveTakeInEditor(m_display, m_app.processId()));
    expectEndsWithTheWholeTake(5);
    // The signal came while the export ran: it ended after the quit began, stopped (the take
    // saved on quit) or already finishing (the export's file kept).
    const QByteArray log = AppProcess::log();
    const qsizetype quit = log.indexOf("[app] quit requested by a signal");
    ASSERT_GE(quit, 0);
    EXPECT_TRUE(log.indexOf("[record] take saved on quit: tavrix_") > quit || log.indexOf("[record] export wrote") > quit)
        << "the export ended before the signal";
}

} // namespace
