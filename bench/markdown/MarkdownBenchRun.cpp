// One run of the Markdown editor bench in a process of its own: the real controller, web module
// and preview page on the display it is given.
//   tavrix-markdown-bench-run <first.md> <second.md> <idle seconds>
// Prints one "name value" line per figure (seconds, milliseconds, megabytes, counts), an
// "awake <thread> <wake-ups/s> <cpu %>" line per thread that woke while the window was open and
// idle, and a "residue <thread> <cpu ms> <switches>" line per thread that woke once it was closed.
#include "DAVev/Markdown/MarkdownEditorView.h"
#include "DAVev/Markdown/MarkdownEditorWindow.h"
#include "DAVev/Markdown/MarkdownEditorWindowController.h"
#include "DAVev/Markdown/MarkdownFindBar.h"
#include "DAVev/Markdown/MarkdownModel.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/MarkdownSourceView.h"
#include "DAVev/Markdown/MarkdownTextView.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "DAVev/Markdown/QtMarkdownDialogs.h"
#include "Platform/Application/QtApplicationActivation.h"
#include "Platform/Files/InotifyFolderWatcher.h"
#include "Platform/Pasteboard/QtPasteboard.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Workspace/LinuxWorkspace.h"
#include "bench/launcher/ProcessProbe.h"
#include "bench/markdown/TimingScheduler.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>
#include <unistd.h>

using namespace tavrix;

namespace {

constexpr int middleLine = 5000;
const QString middleWord = QStringLiteral("Middle ");

// RSS and PSS in megabytes of this process and its descendants (the web engine's processes).
std::pair<double, double> memory()
{
    const ProcessProbe self(getpid());
    double rss = self.rssMb();
    double pss = self.pssMb();
    for (qint64 pid : self.descendants()) {
        const ProcessProbe child(pid);
        rss += child.rssMb();
        pss += child.pssMb();
    }
    return {rss, pss};
}

void spin(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void print(const QByteArray &name, double value)
{
    std::printf("%s %.3f\n", name.constData(), value);
    std::fflush(stdout);
}

// One thread's CPU milliseconds and voluntary switches over a span of idling.
struct Woke {
    QString name;
    double cpuMs = 0;
    long long switches = 0;
};

// The process's threads that woke over `seconds` of idling; the totals are printed as
// `<label>_cpu_ms` and `<label>_switches`.
std::vector<Woke> idle(double seconds, const QByteArray &label)
{
    const ProcessProbe self(getpid());
    const auto before = self.threadsByID();
    spin(seconds);
    double cpu = 0;
    long long switches = 0;
    std::vector<Woke> woke;
    for (const auto &[id, after] : self.threadsByID()) {
        const auto was = before.find(id);
        const ProcessProbe::Thread start = was == before.end() ? ProcessProbe::Thread{} : was->second;
        cpu += after.cpuMs - start.cpuMs;
        switches += after.voluntarySwitches - start.voluntarySwitches;
        if (after.voluntarySwitches > start.voluntarySwitches)
            woke.push_back({after.name, after.cpuMs - start.cpuMs, after.voluntarySwitches - start.voluntarySwitches});
    }
    print(label + "_cpu_ms", cpu);
    print(label + "_switches", double(switches));
    return woke;
}

// The shown window with the keyboard in its source, as a writer leaves it between two sentences,
// once the engine's own work after the last render is over (about 10 s): the share of a core,
// the wake-ups a second of the busiest thread, and an "awake" line per thread that woke (its
// name, wake-ups a second and share of a core in percent).
void idleOpen(MarkdownEditorWindowController &controller, double seconds)
{
    controller.window()->activateWindow();
    controller.window()->view().sourceView().textView().setFocus();
    spin(12.0);
    double cpu = 0;
    double busiest = 0;
    for (const Woke &thread : idle(seconds, "open")) {
        cpu += thread.cpuMs;
        busiest = std::max(busiest, double(thread.switches) / seconds);
        std::printf("awake %s %.2f %.2f\n", qPrintable(thread.name), double(thread.switches) / seconds,
                    thread.cpuMs / (seconds * 10));
    }
    print("open_cpu_pct", cpu / (seconds * 10));
    print("open_busiest_wakeups_per_s", busiest);
}

class Run {
public:
    explicit Run(const QString &home)
        : m_preferences(home + QStringLiteral("/preferences.json")), m_settings(m_preferences),
          m_workspace(QDBusConnection::sessionBus()),
          m_controller(
              MarkdownEditorWindowController::Services{
                  .scheduler = m_scheduler,
                  .defaults = m_preferences,
                  .settings = m_settings,
                  .dialogs = m_dialogs,
                  .pasteboard = m_pasteboard,
                  .workspace = m_workspace,
                  .activation = m_activation,
                  .makeWebView = [this] { return makeView(); },
                  .pageFolder = MarkdownPreviewView::webDir(),
              },
              std::make_unique<platform::InotifyFolderWatcher>())
    {
    }

    MarkdownEditorWindowController &controller() { return m_controller; }
    bench::TimingScheduler &scheduler() { return m_scheduler; }
    platform::Pasteboard &pasteboard() { return m_pasteboard; }

    static constexpr qint64 patienceMs = 300000;

    // Opens `path` and waits until the page shows `word`: the longest step on the main thread
    // meanwhile (the call, or a callback of the scheduler's), in milliseconds, and the seconds on
    // `clock`, -1 when the file did not open or never showed.
    std::pair<double, double> open(const QString &path, const QElapsedTimer &clock, const QString &word)
    {
        m_scheduler.takeRuns();
        QElapsedTimer call;
        call.start();
        auto opened = std::make_shared<bool>(false);
        m_controller.model().openFile(path, [opened](bool taken) { *opened = taken; });
        double longest = double(call.nsecsElapsed()) / 1e6;
        const double shown = untilPreviewShows(clock, word);
        for (const auto &callback : m_scheduler.takeRuns())
            longest = std::max(longest, callback.seconds * 1000);
        return {longest, *opened ? shown : -1};
    }

    // Seconds on `clock` until the page, ready for export, shows `word`; -1 when it never did
    // within the patience.
    double untilPreviewShows(const QElapsedTimer &clock, const QString &word)
    {
        QEventLoop loop;
        auto probe = std::make_shared<Probe>();
        probe->loop = &loop;
        probe->clock = &clock;
        probe->script = QStringLiteral("await tExportReady(); return document.body.textContent.includes('%1');").arg(word);
        ask(probe);
        loop.exec();
        probe->loop = nullptr;
        return probe->settled;
    }

private:
    // One wait for the page; answers that come after it ended find no loop and are dropped.
    struct Probe {
        QEventLoop *loop = nullptr;
        const QElapsedTimer *clock = nullptr;
        QString script;
        int generation = 0;
        double settled = -1;
    };

    // A script sent before the page has loaded is lost with the blank page, so the page is first
    // asked whether its bridge is there; a question that gets no answer is asked again.
    void ask(const std::shared_ptr<Probe> &probe)
    {
        if (!probe->loop)
            return;
        if (probe->clock->elapsed() > patienceMs) {
            probe->loop->quit();
            return;
        }
        const int mine = ++probe->generation;
        QTimer::singleShot(500, probe->loop, [this, probe, mine] {
            if (mine == probe->generation)
                ask(probe);
        });
        if (!m_web)
            return;
        // The page stays loaded once it has answered: later waits do not carry this question's
        // round trip.
        if (m_pageReady) {
            settle(probe);
            return;
        }
        m_web->runScript(QStringLiteral("typeof window.tavrixSettle === 'function' && typeof window.tExportReady === 'function'"),
                         [this, probe, mine](const QVariant &ready) {
                             if (!probe->loop || mine != probe->generation)
                                 return;
                             ++probe->generation;
                             m_pageReady = ready.toBool();
                             if (m_pageReady)
                                 settle(probe);
                             else
                                 QTimer::singleShot(2, probe->loop, [this, probe] { ask(probe); });
                         });
    }

    void settle(const std::shared_ptr<Probe> &probe)
    {
        m_web->runAsyncScript(probe->script, [this, probe](bool ok, const QJsonValue &value) {
            if (!probe->loop)
                return;
            if (ok && value.toBool()) {
                probe->settled = double(probe->clock->nsecsElapsed()) / 1e9;
                probe->loop->quit();
            } else {
                QTimer::singleShot(2, probe->loop, [this, probe] { ask(probe); });
            }
        });
    }

    platform::WebEngine::Outcome makeView()
    {
        auto outcome = platform::WebEngine::makeView();
        if (auto *view = std::get_if<std::unique_ptr<platform::WebView>>(&outcome))
            m_web = view->get();
        return outcome;
    }

    bench::TimingScheduler m_scheduler;
    platform::Preferences m_preferences;
    MarkdownSettings m_settings;
    QtMarkdownDialogs m_dialogs;
    platform::QtPasteboard m_pasteboard;
    platform::LinuxWorkspace m_workspace;
    platform::QtApplicationActivation m_activation;
    platform::WebView *m_web = nullptr;
    bool m_pageReady = false;
    MarkdownEditorWindowController m_controller;
};

// A key typed after "Middle " at the document's middle line: its handling, the highlight pass's,
// the debounced render's and the autosave's main-thread time, in milliseconds; the seconds until
// the render went to the page and until the page shows the key.
void keystroke(Run &run)
{
    MarkdownTextView &text = run.controller().window()->view().sourceView().textView();
    QTextCursor cursor(text.document()->findBlockByNumber(middleLine - 1));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, int(middleWord.size()));
    text.setTextCursor(cursor);
    text.centerCursor();
    spin(1.0);
    run.scheduler().takeRuns();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::ShiftModifier, QStringLiteral("X"));
    QApplication::sendEvent(&text, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::ShiftModifier, QStringLiteral("X"));
    QApplication::sendEvent(&text, &release);
    print("key_ms", double(clock.nsecsElapsed()) / 1e6);
    // The page is asked only once the debounced render went to it, so the questions do not
    // load the page while it waits.
    QEventLoop sent;
    QObject::connect(&run.controller().model(), &MarkdownModel::renderTextChanged, &sent, &QEventLoop::quit);
    sent.exec();
    print("render_sent_s", double(clock.nsecsElapsed()) / 1e9);
    const double preview = run.untilPreviewShows(clock, middleWord + QStringLiteral("Xparagraph"));
    spin(MarkdownModel::autosaveDelay);
    double highlight = 0;
    double render = 0;
    double autosave = 0;
    for (const auto &callback : run.scheduler().takeRuns()) {
        if (callback.delay == MarkdownSourceView::highlightDelay)
            highlight += callback.seconds;
        if (callback.delay == MarkdownModel::renderDelay)
            render += callback.seconds;
        if (callback.delay == MarkdownModel::autosaveDelay)
            autosave += callback.seconds;
    }
    print("highlight_ms", highlight * 1000);
    print("render_ms", render * 1000);
    print("autosave_ms", autosave * 1000);
    print("preview_s", preview);
}

// Another program writes the open document anew, with `end` as its last line: the main-thread
// time of the reload that follows, in milliseconds, and the seconds until the page shows `end`.
void outsideWrite(Run &run, const QString &path, const QString &end)
{
    // The keystroke's autosave is over by now, so the new version meets no unsaved edits.
    spin(2.0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray written = file.readAll() + end.toUtf8() + '\n';
    file.close();
    run.scheduler().takeRuns();
    QElapsedTimer clock;
    clock.start();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(written) != written.size())
        return;
    file.close();
    const double preview = run.untilPreviewShows(clock, end);
    double reload = 0;
    for (const auto &callback : run.scheduler().takeRuns())
        if (callback.delay == MarkdownModel::externalChangeDelay)
            reload = std::max(reload, callback.seconds);
    print("reload_ms", reload * 1000);
    print("reload_preview_s", preview);
}

// The longest the main thread went without a turn of its event loop, in milliseconds, from
// `act` until `settled` holds and one more turn has come.
double longestStall(const std::function<void()> &act, const std::function<bool()> &settled)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    bool done = false;
    QEventLoop loop;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (done)
            loop.quit();
        done = settled();
    });
    beat.start();
    act();
    loop.exec();
    return double(longest) / 1e6;
}

// Edits of the whole open document as a user makes them with keys and the find bar: select all
// and delete, undo, redo, undo; Replace All of a common letter, its undo; the whole text pasted
// into the emptied document. The longest stall of each, in milliseconds.
void longEdits(Run &run)
{
    MarkdownSourceView &source = run.controller().window()->view().sourceView();
    MarkdownTextView &text = source.textView();
    QtTextBuffer &buffer = source.buffer();
    const auto key = [&text](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [&text, key, modifiers] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(&text, &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QApplication::sendEvent(&text, &release);
        };
    };
    const auto settled = [&buffer] { return !buffer.isFilling(); };
    spin(2.0);
    const QString whole = buffer.text();
    text.setFocus();
    key(Qt::Key_A, Qt::ControlModifier)();
    print("delete_all_stall_ms", longestStall(key(Qt::Key_Backspace, Qt::NoModifier), settled));
    print("undo_delete_stall_ms", longestStall(key(Qt::Key_Z, Qt::ControlModifier), settled));
    print("redo_delete_stall_ms", longestStall(key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), settled));
    print("undo_redo_stall_ms", longestStall(key(Qt::Key_Z, Qt::ControlModifier), settled));
    spin(2.0);
    MarkdownFindBar &bar = source.findBar();
    bar.findField().setText(QStringLiteral("e"));
    bar.replaceField().setText(QStringLiteral("E"));
    bar.open();
    spin(2.0);
    print("replace_all_stall_ms", longestStall([&bar] { bar.replaceAllButton().click(); }, settled));
    print("replace_all_replaced", buffer.text() != whole && !buffer.text().contains(u'e') ? 1 : 0);
    print("undo_replace_all_stall_ms", longestStall(key(Qt::Key_Z, Qt::ControlModifier), settled));
    print("long_edits_whole", buffer.text() == whole && text.toPlainText() == whole ? 1 : 0);
    text.setFocus();
    key(Qt::Key_A, Qt::ControlModifier)();
    longestStall(key(Qt::Key_Backspace, Qt::NoModifier), settled);
    spin(2.0);
    run.pasteboard().write({whole, {}, std::nullopt});
    print("paste_stall_ms", longestStall(key(Qt::Key_V, Qt::ControlModifier), settled));
    print("paste_whole", buffer.text() == whole && text.toPlainText() == whole ? 1 : 0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: tavrix-markdown-bench-run <first.md> <second.md> <idle seconds>\n");
        return 2;
    }
    const double idleSeconds = QByteArray(argv[3]).toDouble();
    // Copies, since closing the window saves the edited document.
    QTemporaryDir home;
    const QString first = home.filePath(QStringLiteral("first.md"));
    const QString second = home.filePath(QStringLiteral("second.md"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), first) || !QFile::copy(QString::fromLocal8Bit(argv[2]), second))
        return 1;
    Run run(home.path());

    spin(1.0);
    const auto [rssBefore, pssBefore] = memory();
    print("rss_before_mb", rssBefore);
    print("pss_before_mb", pssBefore);
    idle(idleSeconds, "before");

    QElapsedTimer clock;
    clock.start();
    run.controller().show();
    const auto [coldLongest, cold] = run.open(first, clock, QStringLiteral("first-document-end"));
    if (cold < 0) {
        std::fprintf(stderr, "the first document did not reach the preview\n");
        return 1;
    }
    clock.restart();
    const auto [warmLongest, warm] = run.open(second, clock, QStringLiteral("second-document-end"));
    print("open_cold_ms", coldLongest);
    print("open_warm_ms", warmLongest);
    print("cold_s", cold);
    print("warm_s", warm);

    keystroke(run);
    outsideWrite(run, second, QStringLiteral("outside-end"));
    longEdits(run);
    const auto [rssOpen, pssOpen] = memory();
    print("rss_open_mb", rssOpen);
    print("pss_open_mb", pssOpen);

    idleOpen(run.controller(), idleSeconds);

    run.controller().window()->close();
    spin(3.0);
    for (const Woke &thread : idle(idleSeconds, "closed"))
        std::printf("residue %s %.2f %lld\n", qPrintable(thread.name), thread.cpuMs, thread.switches);
    return 0;
}
