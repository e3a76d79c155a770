#include "DAVev/Markdown/MarkdownKeptText.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/FullFilesystem.h"
#include "tests/Support/MountNamespace.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <csignal>

namespace {

// Asks the window manager to close `window`, as its close button does.
void closeThroughWindowManager(unsigned long window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb())).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = tavrix::platform::internAtom(xcb(), "_NET_CLOSE_WINDOW");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager: the user's own request
    xcb_send_event(xcb(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(xcb());
}

// The processes below `pid`, at any depth, zombies left out.
QList<qint64> descendantProcesses(qint64 pid)
{
    QHash<qint64, qint64> parents;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 child = entry.fileName().toLongLong(&number);
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z")
            parents.insert(child, fields[1].toLongLong());
    }
    QList<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 ancestor = it.value();
        while (ancestor > 1 && ancestor != pid)
            ancestor = parents.value(ancestor, 0);
        if (ancestor == pid)
            found.append(it.key());
    }
    return found;
}

// The web engine's renderer processes below `pid`, at any depth.
QList<qint64> rendererProcesses(qint64 pid)
{
    QList<qint64> renderers = descendantProcesses(pid);
    renderers.removeIf([](qint64 process) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(process));
        return !command.open(QIODevice::ReadOnly) || !command.readAll().contains("--type=renderer");
    });
    return renderers;
}

// The resident megabytes of the processes below `pid` (the web engine's).
double descendantsRssMb(qint64 pid)
{
    double megabytes = 0;
    for (const qint64 process : descendantProcesses(pid)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(process));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                megabytes += line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return megabytes;
}

// The voluntary context switches of each thread of process `pid` by thread id, with its name.
QHash<QString, std::pair<QByteArray, qint64>> threadSwitches(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    QHash<QString, std::pair<QByteArray, qint64>> threads;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue; // the thread has ended since the folder was listed
        std::pair<QByteArray, qint64> thread;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                thread.first = line.mid(5).trimmed();
            else if (line.startsWith("voluntary_ctxt_switches:"))
                thread.second = line.mid(24).trimmed().toLongLong();
        }
        threads.insert(task, thread);
    }
    return threads;
}

// How often each thread of process `pid` woke over the next `ms` milliseconds, by its name and id.
QMap<QByteArray, qint64> wakeUpsOver(qint64 pid, int ms)
{
    const auto before = threadSwitches(pid);
    QTest::qWait(ms);
    const auto after = threadSwitches(pid);
    QMap<QByteArray, qint64> woke;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        woke.insert(it->first + '/' + it.key().toLatin1(), it->second - before.value(it.key(), {it->first, 0}).second);
    return woke;
}

// How many pixels of `image` in `area` are near white: text of the dark preview.
int brightPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 180 ? 1 : 0;
    return count;
}

// The Markdown editor with its real preview: the web engine draws without a GPU under Xvfb.
class TavrixAppMarkdownX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        m_extraEnvironment = {
            {QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu")},
            // The titles the test reads are the English ones.
            {QStringLiteral("LANGUAGE"), QStringLiteral("en")},
            // Chromium inside Qt WebEngine is not instrumented: its own sized deletes trip that one
            // check, and the blocks it keeps until exit have stacks the sanitizer cannot unwind past
            // their first frame, so no suppression can name them.
            {QStringLiteral("ASAN_OPTIONS"),
             qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":new_delete_type_mismatch=0:detect_leaks=0")},
        };
        TavrixAppX11::SetUp();
    }

    // The first instance's viewable window titled `title`.
    std::optional<unsigned long> windowTitled(const QString &title) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && windowName(window) == title)
                return window;
        return std::nullopt;
    }

    static bool pressLeftAltM()
    {
        return XDisplay::postKeys({"down:Alt_L", "down:m", "up:m", "up:Alt_L"});
    }

    bool mapsWebEngine() const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_first.processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    }

    // Where the preview draws the top of its page, on the editor's right half.
    QRect previewArea(unsigned long editor) const
    {
        const QSize size = m_display.size(editor);
        return {size.width() / 2 + 10, 110, size.width() / 2 - 30, size.height() / 3};
    }

    // An empty editor opened by Left Alt+M, holding the keyboard, with `heading` typed into it.
    void openEditorTyping(FocusedTestWindow &front, const QString &heading, unsigned long &editor)
    {
        ASSERT_TRUE(waitForHotkeys());
        // The log keeps the line of an instance before a restart: this one may not have its chords yet.
        ASSERT_TRUE(waitUntil([&] { return pressUntilTaken(front, "AB07"); })) << "the application never took Left Alt+M";
        std::optional<unsigned long> untitled;
        ASSERT_TRUE(waitUntil([&] { return (untitled = windowTitled(QStringLiteral("Untitled"))).has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == untitled; })) << "the editor did not take the focus";
        ASSERT_TRUE(XDisplay::postKeys(typing(heading)));
        editor = *untitled;
    }

    static QString longDocument() { return TestHome::path() + QStringLiteral("/long.md"); }

    // The application, once up, ended by a signal and started again under `modifier`.
    void restart(const std::function<void()> &modifier = {})
    {
        // Its item on the tray comes once it answers signals.
        ASSERT_FALSE(trayItem().isEmpty());
        ASSERT_EQ(AppProcess::terminate(m_first), 0);
        m_first.setChildProcessModifier(modifier);
        const qsizetype items = m_watcher->registeredItems().size();
        start(m_first);
        ASSERT_TRUE(waitUntil([&] { return m_watcher->registeredItems().size() > items; })) << "the application did not start again";
    }

    // A document of 20,000 lines, long enough to go in over several turns, written at
    // `longDocument()`; an editor opened by Left Alt+M; its top bar's open button clicked and the
    // document chosen in the dialog.
    void openLongDocument(FocusedTestWindow &front, QByteArray &lines, unsigned long &editor)
    {
        for (int line = 0; line < 20000; ++line)
            lines += "Line " + QByteArray::number(line) + " of a document long enough to go in over several turns.\n";
        openDocument(front, lines, editor);
    }

    // `lines` written at `file` and opened as `openLongDocument` does.
    void openDocument(FocusedTestWindow &front, const QByteArray &lines, unsigned long &editor, const QString &file = longDocument())
    {
        {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write(lines) == lines.size());
        }
        ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QString(), editor));
        // The second button, after New.
        ASSERT_TRUE(m_display.clickAt(m_display.geometry(editor).topLeft() + QPoint(59, 20), 1));
        std::optional<unsigned long> dialog;
        ASSERT_TRUE(waitUntil([&] { return (dialog = windowTitled(QStringLiteral("Open"))).has_value(); }))
            << "the open button opened no dialog";
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == dialog; }));
        ASSERT_TRUE(XDisplay::postKeys(typing(file + u'\n')));
        // The window manager names the editor active as soon as the dialog is unmapped; keys sent
        // before the application is through with the dialog can still reach the dialog. It is
        // gone once the application has its answer.
        ASSERT_TRUE(waitUntil([&] { return !m_display.size(*dialog).isValid(); })) << "the dialog was never closed";
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == editor; })) << "the dialog did not give the focus back";
    }
};

} // namespace

TEST_F(TavrixAppMarkdownX11, LeftAltMOpensTheEditorWhoseEditsReachThePreviewTheFileAndSurviveASignal)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    EXPECT_FALSE(mapsWebEngine()) << "the web engine was loaded before the editor opened";

    ASSERT_TRUE(pressUntilTaken(front, "AB07")) << "the application never took Left Alt+M";
    std::optional<unsigned long> editor;
    ASSERT_TRUE(waitUntil([&] { return (editor = windowTitled(QStringLiteral("Untitled"))).has_value(); }))
        << "Left Alt+M mapped no window titled Untitled";
    EXPECT_TRUE(waitUntil([&] { return m_display.activeWindow() == editor; })) << "the editor did not take the focus";
    EXPECT_TRUE(mapsWebEngine());
    ASSERT_TRUE(pressLeftAltM());

    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("# Hello\nworld"))));
    ASSERT_TRUE(XDisplay::postKeys({"down:Shift_L", "down:Home", "up:Home", "up:Shift_L", "down:Control_L", "down:b", "up:b",
                                    "up:Control_L"}));
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("• Untitled")).has_value(); }))
        << "the title shows no unsaved edits; the second Alt+M may have hidden the window";
    EXPECT_TRUE(waitUntil([&] { return brightPixels(m_display.image(*editor), previewArea(*editor)) > 60; }))
        << "the preview never showed the heading";

    // Another application's copy goes in through the source's context menu.
    ClipboardOwner copied({QStringLiteral("UTF8_STRING=pasted")});
    ASSERT_TRUE(copied.owns());
    ASSERT_TRUE(XDisplay::postKeys({"down:End", "up:End", "down:Return", "up:Return"}));
    const auto viewableWindows = [&] {
        const QList<unsigned long> windows = m_display.windowsOfProcess(m_first.processId());
        return std::count_if(windows.begin(), windows.end(), [&](unsigned long window) { return m_display.isViewable(window); });
    };
    const auto before = viewableWindows();
    const QRect frame = m_display.geometry(*editor);
    ASSERT_TRUE(m_display.clickAt(frame.topLeft() + QPoint(frame.width() / 4, frame.height() / 2), 3));
    ASSERT_TRUE(waitUntil([&] { return viewableWindows() > before && m_display.keyboardGrabbed(); }))
        << "a right click opened no menu";
    ASSERT_TRUE(XDisplay::postKeys({"down:p", "up:p"}));

    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:s", "up:s", "up:Control_L"}));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("Save As…")).has_value(); })) << "Ctrl+S opened no save dialog";
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("note.md\n"))));
    const QString file = TestHome::path() + QStringLiteral("/note.md");
    const auto contents = [&file] {
        QFile saved(file);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] { return contents() == "# Hello\n**world**\npasted"; })) << contents().constData();
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("note.md")).has_value(); }));

    const QList<qint64> renderers = rendererProcesses(m_first.processId());
    EXPECT_FALSE(renderers.isEmpty()) << "the preview ran no renderer";
    closeThroughWindowManager(*editor);
    EXPECT_TRUE(waitUntil([&] { return !m_display.isViewable(*editor); })) << "closing left the editor on screen";
    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_TRUE(waitUntil([&] {
        const QList<qint64> left = rendererProcesses(m_first.processId());
        return std::none_of(renderers.begin(), renderers.end(), [&left](qint64 pid) { return left.contains(pid); });
    })) << "the closed editor's renderers kept running";

    ASSERT_TRUE(pressLeftAltM());
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("note.md")).has_value(); }))
        << "Left Alt+M did not bring the document back";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == windowTitled(QStringLiteral("note.md")); }));
    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:End", "up:End", "up:Control_L"}));
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("!"))));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("• note.md")).has_value(); }));
    ::kill(pid_t(m_first.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return m_first.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_first.exitCode(), 0);
    EXPECT_EQ(contents(), "# Hello\n**world**\npasted!") << "the edit younger than autosave was lost at SIGTERM";
}

// Open and idle: while nobody types, no thread of the application wakes more than once a second,
// neither for the caret nor for drawing the window beside the preview.
TEST_F(TavrixAppMarkdownX11, AnOpenEditorNobodyTypesInLetsEveryThreadSleep)
{
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("# Idle"), editor));
    ASSERT_TRUE(waitUntil([&] { return brightPixels(m_display.image(editor), previewArea(editor)) > 60; }))
        << "the preview never showed the heading";
    // The engine's own work after a load (its first frames, and a burst of its threads some
    // seconds later) is over 12 s later, once two seconds pass in which no thread woke twice; a
    // blinking caret lets none pass.
    const qint64 pid = m_first.processId();
    const auto calm = [](const QMap<QByteArray, qint64> &woke) {
        return std::all_of(woke.cbegin(), woke.cend(), [](qint64 times) { return times <= 1; });
    };
    QElapsedTimer settling;
    settling.start();
    QTest::qWait(12000);
    for (int calmSeconds = 0; calmSeconds < 2 && settling.elapsed() < 30000;)
        calmSeconds = calm(wakeUpsOver(pid, 1000)) ? calmSeconds + 1 : 0;

    constexpr int idleSeconds = 4;
    const QMap<QByteArray, qint64> woke = wakeUpsOver(pid, idleSeconds * 1000);
    ASSERT_FALSE(woke.isEmpty());
    for (auto it = woke.cbegin(); it != woke.cend(); ++it) {
        // One wake a second, and a little room for a stray one.
        EXPECT_LE(it.value(), idleSeconds + 2) << it.key().constData() << " woke " << it.value() << " times in "
                                               << idleSeconds << " s while nobody typed";
    }
}

// Each keystroke redraws the window around the preview; the picture goes to the screen without a
// GL rasteriser, whose threads would all wake for every frame.
TEST_F(TavrixAppMarkdownX11, KeystrokesRedrawTheEditorWithoutAGLRasteriser)
{
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("# Keys"), editor));
    const QRect page = previewArea(editor);
    // The text's pixels on the dark page; the page is white until its theme comes.
    const auto text = [&] {
        const int bright = brightPixels(m_display.image(editor), page);
        return bright < page.width() * page.height() / 4 ? bright : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return text() > 60; })) << "the preview never showed the heading";

    const int heading = text();
    const qint64 pid = m_first.processId();
    const auto before = threadSwitches(pid);
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral(" and more keys"))));
    ASSERT_TRUE(waitUntil([&] { return text() > 2 * heading; })) << "the preview never showed the new words";
    const auto after = threadSwitches(pid);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const qint64 woke = it->second - before.value(it.key(), {it->first, 0}).second;
        EXPECT_FALSE(it->first.startsWith("llvmpipe") && woke > 0) << it->first.constData() << " woke " << woke << " times";
    }
}

// A file chosen with the open button is read and goes in while the app goes on: keys typed as
// soon as the editor has the focus again wait for it and go into it, not into the document it
// replaces.
TEST_F(TavrixAppMarkdownX11, KeysTypedRightAfterAnOpenGoIntoTheFileOpened)
{
    const QString file = longDocument();
    QByteArray lines;
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openLongDocument(front, lines, editor));
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("Typed at once. "))));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("• long.md")).has_value(); }))
        << "the keys typed after the open did not reach the opened file";
    EXPECT_TRUE(waitUntil([&] { return fileContents(file) == "Typed at once. " + lines; }))
        << "autosave wrote " << fileContents(file).left(80).constData();
}

// A long document of headings, math and code: the preview holds what is near its view, not
// the whole document, so the web engine's processes stay small.
TEST_F(TavrixAppMarkdownX11, ALongDocumentsPreviewHoldsWhatIsInView)
{
    QByteArray lines;
    for (int part = 0; part < 5000; ++part) {
        const QByteArray n = QByteArray::number(part);
        lines += "## Part " + n + "\n\nText of part " + n + " with $x_{" + n + "}^2$ math and `code`.\n\n```cpp\nint f" + n
                 + "(int x) { return x * " + n + "; }\n```\n\n";
    }
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openDocument(front, lines, editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("long.md")).has_value(); })) << "the file did not open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return brightPixels(m_display.image(editor), previewArea(editor)) > 60; }, 30000))
        << "the preview never showed the first part";
    // The engine's processes once the render and its garbage are over.
    QTest::qWait(5000);
    const double megabytes = descendantsRssMb(m_first.processId());
    RecordProperty("webEngineRssMb", std::to_string(megabytes));
    EXPECT_LT(megabytes, 500.0) << "the web engine's processes hold " << megabytes << " MB for a 40,000-line document";
}

// A whole long document deleted comes back through the context menu's Undo a slice a turn; keys
// typed while it comes back wait for it and go where they were typed.
TEST_F(TavrixAppMarkdownX11, ALongDocumentDeletedComesBackThroughTheMenusUndo)
{
    const QString file = longDocument();
    QByteArray lines;
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openLongDocument(front, lines, editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("long.md")).has_value(); })) << "the file did not open";

    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:a", "up:a", "up:Control_L", "down:BackSpace", "up:BackSpace"}));
    ASSERT_TRUE(waitUntil([&] { return fileContents(file).isEmpty(); })) << "autosave did not write the emptied document";

    // The menu is the application's window that comes up with the click (the open button's tip
    // goes as the pointer leaves it); grabbing the keyboard to test for the menu's grab could take
    // it from the menu.
    const auto viewableWindows = [&] {
        QList<unsigned long> windows = m_display.windowsOfProcess(m_first.processId());
        windows.removeIf([&](unsigned long window) { return !m_display.isViewable(window); });
        return windows;
    };
    const QList<unsigned long> withoutMenu = viewableWindows();
    const QRect frame = m_display.geometry(editor);
    ASSERT_TRUE(m_display.clickAt(frame.topLeft() + QPoint(frame.width() / 4, frame.height() / 2), 3));
    std::optional<unsigned long> menu;
    ASSERT_TRUE(waitUntil([&] {
        for (const unsigned long window : viewableWindows()) {
            if (!withoutMenu.contains(window))
                menu = window;
        }
        return menu.has_value();
    })) << "a right click opened no menu";
    // Undo is the menu's first entry.
    ASSERT_TRUE(XDisplay::postKeys({"down:Down", "up:Down", "down:Return", "up:Return"}));
    ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*menu); })) << "the menu stayed open";
    ASSERT_TRUE(XDisplay::postKeys(QStringList{"down:Control_L", "down:Home", "up:Home", "up:Control_L"}
                                   + typing(QStringLiteral("Back again. "))));
    EXPECT_TRUE(waitUntil([&] { return fileContents(file) == "Back again. " + lines; }))
        << "autosave wrote " << fileContents(file).size() << " bytes: " << fileContents(file).left(80).constData();
}

// A signal ends the application while the editor holds an untitled text: the next start offers
// it, and taking the offer brings the text back into the editor, from which it can be saved.
TEST_F(TavrixAppMarkdownX11, AnUntitledTextASignalEndedIsOfferedAtTheNextStartAndComesBack)
{
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("# Typed before the logout"), editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("• Untitled")).has_value(); })) << "the typing never arrived";
    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    ASSERT_EQ(MarkdownKeptText::all().size(), 1);
    EXPECT_EQ(tavrix::test::modeOf(MarkdownKeptText::all().front().file), 0600u);

    start(m_first);
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(QStringLiteral("Restore the untitled text?"))).has_value(); }))
        << "the next start offered nothing";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer did not take the focus";
    // Restore is the default button.
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    std::optional<unsigned long> restored;
    ASSERT_TRUE(waitUntil([&] { return (restored = windowTitled(QStringLiteral("• Untitled"))).has_value(); }))
        << "restoring showed no editor with the text";
    EXPECT_FALSE(MarkdownKeptText::exists()) << "the text taken back is still kept";

    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == restored; })) << "the editor did not take the focus";
    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:s", "up:s", "up:Control_L"}));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("Save As…")).has_value(); })) << "Ctrl+S opened no save dialog";
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("kept.md\n"))));
    const QString file = TestHome::path() + QStringLiteral("/kept.md");
    EXPECT_TRUE(waitUntil([&] { return fileContents(file) == "# Typed before the logout"; })) << fileContents(file).constData();
}

// The data folder has no room for the untitled text a signal's quit keeps: the cache takes it,
// and the next start offers it from there.
TEST_F(TavrixAppMarkdownX11, AnUntitledTextTheDataFolderHasNoRoomForIsKeptInTheCacheAndOffered)
{
    ASSERT_NO_FATAL_FAILURE(restart(test::FullFilesystem::over(TestHome::dataFolder())));
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("# Typed on a full disk"), editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("\u2022 Untitled")).has_value(); })) << "the typing never arrived";
    ASSERT_NO_FATAL_FAILURE(restart());
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(QStringLiteral("Restore the untitled text?"))).has_value(); }))
        << "the next start offered nothing";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer did not take the focus";
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("\u2022 Untitled")).has_value(); }))
        << "restoring showed no editor with the text";
}

namespace {

// The document's folder read-only to the application, or the file changed on disk meanwhile.
class TavrixAppMarkdownRefusedX11 : public TavrixAppMarkdownX11, public ::testing::WithParamInterface<bool> {};

} // namespace

// Edits the document's file refused when a signal ended the application (its folder read-only,
// or the file changed on disk by another program) are offered at the next start and, restored,
// saved to the document.
TEST_P(TavrixAppMarkdownRefusedX11, EditsADocumentRefusedAtASignalAreOfferedAtTheNextStartAndSavedToIt)
{
    const bool readOnly = GetParam();
    const QString folder = TestHome::path() + QStringLiteral("/docs");
    const QString file = folder + QStringLiteral("/doc.md");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_NO_FATAL_FAILURE(restart(readOnly ? test::MountNamespace::readOnly(folder) : std::function<void()>()));
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openDocument(front, "# Doc\n", editor, file));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("doc.md")).has_value(); })) << "the file did not open";
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("words typed before the end "))));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("\u2022 doc.md")).has_value(); })) << "the typing never arrived";
    if (!readOnly) {
        QFile theirs(file);
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly | QIODevice::Truncate) && theirs.write("# Theirs\n") > 0);
    }
    const QString told = readOnly ? QStringLiteral("The document could not be saved") : QStringLiteral("The file changed on disk");
    ASSERT_TRUE(waitUntil([&] { return windowTitled(told).has_value(); })) << "the editor never said the file refused the edits";

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_FALSE(AppProcess::log().contains("Markdown document saved again")) << "the log says the kept edits were written";
    EXPECT_EQ(AppProcess::log().contains("Markdown document not written to its file, kept in "), readOnly);
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(QStringLiteral("Restore the unsaved changes of doc.md?"))).has_value(); }))
        << "the next start offered nothing";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer did not take the focus";
    // Restore is the default button.
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    EXPECT_TRUE(waitUntil([&] { return fileContents(file).contains("words typed before the end"); })) << fileContents(file).constData();
    EXPECT_TRUE(fileContents(file).contains("# Doc")) << "the restored edits are not the document's";
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("doc.md")).has_value(); })) << "the document is not shown saved";
}

INSTANTIATE_TEST_SUITE_P(Refusals, TavrixAppMarkdownRefusedX11, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "ReadOnlyFolder" : "ChangedOnDisk"; });

// A user who opens the editor before answering the start's offer still has the offer in front
// of it, holding the keyboard, and answers it there.
TEST_F(TavrixAppMarkdownX11, TheStartsOfferStaysAboveTheEditorOpenedBeforeItIsAnswered)
{
    const QString file = TestHome::path() + QStringLiteral("/doc.md");
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write("# Doc\n") > 0);
    }
    ASSERT_FALSE(trayItem().isEmpty());
    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    ASSERT_TRUE(MarkdownKeptText::keep(QStringLiteral("# Doc\nwords kept at the last quit\n"), file));
    start(m_first);
    const QString offerTitle = QStringLiteral("Restore the unsaved changes of doc.md?");
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(offerTitle)).has_value(); })) << "the start offered nothing";

    FocusedTestWindow front;
    ASSERT_TRUE(waitUntil([&] { return pressUntilTaken(front, "AB07"); })) << "the application never took Left Alt+M";
    std::optional<unsigned long> editor;
    ASSERT_TRUE(waitUntil([&] { return (editor = windowTitled(QStringLiteral("Untitled"))).has_value(); })) << "no editor";
    EXPECT_TRUE(waitUntil([&] { return stackPlace(*offer) > stackPlace(*editor); }))
        << "the offer stands at " << stackPlace(*offer) << ", under the editor at " << stackPlace(*editor);
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer does not hold the keyboard";
    // Restore is the default button.
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    EXPECT_TRUE(waitUntil([&] { return fileContents(file).contains("words kept at the last quit"); })) << fileContents(file).constData();
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("doc.md")).has_value(); })) << "the document is not shown saved";
}

// A kept text the editor cannot open (over its bound) is offered as a file; left for later, the
// next quit keeps its own text beside it rather than over it, and the next start offers it again.
TEST_F(TavrixAppMarkdownX11, AKeptTextOverTheEditorsBoundSurvivesTheNextQuitAndIsOfferedAsAFile)
{
    const QByteArray large = QByteArray("a line of a text kept at an earlier quit\n").repeated(130'000);
    ASSERT_FALSE(trayItem().isEmpty());
    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    {
        QFile kept(AppPaths::keptMarkdownFile());
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write(large) == large.size());
    }
    start(m_first);
    const QString offerTitle = QStringLiteral("Save the kept text as a file?");
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(offerTitle)).has_value(); })) << "the text was not offered";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer did not take the focus";
    // Escape is the last button: ask next time.
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowTitled(offerTitle).has_value(); }));

    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("second text"), editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("\u2022 Untitled")).has_value(); })) << "the typing never arrived";
    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    EXPECT_EQ(fileContents(AppPaths::keptMarkdownFile()).size(), large.size()) << "the next quit wrote over the kept text";

    start(m_first);
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(offerTitle)).has_value(); })) << "the next start did not offer it again";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; }));
    // Save As is the default button.
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    std::optional<unsigned long> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = windowTitled(QStringLiteral("Save As\u2026"))).has_value(); })) << "no save dialog";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == dialog; }));
    const QString saved = TestHome::path() + QStringLiteral("/rescued.md");
    ASSERT_TRUE(XDisplay::postKeys(typing(saved + u'\n')));
    EXPECT_TRUE(waitUntil([&] { return fileContents(saved).size() == large.size(); })) << "the kept text was not saved whole";
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("Restore the untitled text?")).has_value(); }))
        << "the second quit's text was not offered after it";
}

// A middle click in the source pastes the selection of another program whose owner leaves
// midway: what it offered goes in, or nothing.
TEST_F(TavrixAppMarkdownX11, AMiddleClickWhoseOwnerLeavesMidwayInsertsWhatWasOfferedOrNothing)
{
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QString(), editor));
    const QPoint source = m_display.geometry(editor).topLeft() + QPoint(200, 200);
    ASSERT_NO_FATAL_FAILURE(pasteFromLeavingOwners(m_first, true, [&] { ASSERT_TRUE(m_display.clickAt(source, 2)); }));
}
