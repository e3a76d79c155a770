// The toolbox's JSON tool on a minified document of 5 MB: the longest time the main thread is
// held from the paste until the check is back, from a click on Format until its result is drawn,
// and the same for Minify. The anchor is the editor as it was, a plain-text field laid out
// whole: taking the formatted document, and a minified line of 250,000 characters (the most
// it took). Prints the median of each over a number of rounds.
//   JSONToolBench [rounds=3]
#include "DAVev/DevTools/DevToolsFileChooser.h"
#include "DAVev/DevTools/Engine/DevJSON.h"
#include "DAVev/DevTools/JSONToolView.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "Platform/Capture/ColorSampler.h"
#include "Platform/Pasteboard/QtPasteboard.h"
#include "Platform/Runtime/QtScheduler.h"
#include "bench/Median.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace tavrix;

namespace {

using Clock = std::chrono::steady_clock;

class NoColorSampler final : public platform::ColorSampler {
public:
    void sample(std::function<void(platform::ColorSample)> handler) override { handler(platform::ColorSampleCancelled{}); }
};

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest turn of the event loop, in milliseconds, from `step` until `done` holds and
// everything is drawn: a timer that fires whenever the loop is free measures the gaps.
double longestHold(QWidget &window, const std::function<void()> &step, const std::function<bool()> &done)
{
    double longest = 0;
    Clock::time_point last = Clock::now();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since(last));
        last = Clock::now();
    });
    tick.start(0);
    step();
    longest = std::max(longest, since(last));
    last = Clock::now();
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const Clock::time_point drawing = Clock::now();
    window.repaint();
    QApplication::processEvents();
    return std::max({longest, since(last), since(drawing)});
}

double plainFieldMilliseconds(const QString &text)
{
    QPlainTextEdit field;
    field.setFont(PanelText::monospace(12));
    field.resize(412, 320);
    field.show();
    QApplication::processEvents();
    const Clock::time_point start = Clock::now();
    field.setPlainText(text);
    field.repaint();
    QApplication::processEvents();
    return since(start);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    platform::QtScheduler scheduler;
    platform::QtPasteboard pasteboard;
    NoColorSampler sampler;
    QtDevToolsFileChooser chooser;
    const DevToolsServices services{scheduler, pasteboard, sampler, chooser};

    const QString minified = QStringLiteral("[") + QStringLiteral("{\"key\":12345,\"name\":\"value\"},").repeated(180'000)
        + QStringLiteral("{}]");
    const QString formatted = *DevJSON::format(minified, 2, JSONToolView::editorBound).text;
    const QString oldBoundLine = minified.first(250'000);

    std::vector<double> paste, format, minify, anchorFormatted, anchorLine;
    for (int round = 0; round < rounds; ++round) {
        JSONToolView view(services);
        view.resize(440, 420);
        view.show();
        QApplication::processEvents();
        QApplication::clipboard()->setText(minified);
        paste.push_back(longestHold(view, [&] { view.editor().editor().paste(); }, [&] { return view.summary().has_value(); }));
        format.push_back(longestHold(view, [&] { view.formatPill().click(); }, [&] { return view.editor().text().size() == formatted.size(); }));
        minify.push_back(longestHold(view, [&] { view.minifyPill().click(); }, [&] { return view.editor().text().size() == minified.size(); }));
        anchorFormatted.push_back(plainFieldMilliseconds(formatted));
        anchorLine.push_back(plainFieldMilliseconds(oldBoundLine));
    }
    std::printf("document %lld characters on one line, %lld formatted\n", static_cast<long long>(minified.size()),
                static_cast<long long>(formatted.size()));
    std::printf("longest main-thread hold, median of %d rounds (ms)\n", rounds);
    std::printf("  paste 5 MB minified          %8.1f\n", bench::median(paste));
    std::printf("  Format                       %8.1f\n", bench::median(format));
    std::printf("  Minify                       %8.1f\n", bench::median(minify));
    std::printf("anchor: the plain-text field laid out whole (ms)\n");
    std::printf("  the formatted document       %8.1f\n", bench::median(anchorFormatted));
    std::printf("  one line of 250,000          %8.1f\n", bench::median(anchorLine));
    return 0;
}
