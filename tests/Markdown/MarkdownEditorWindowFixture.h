#pragma once

#include "DAVev/Markdown/MarkdownEditorView.h"
#include "DAVev/Markdown/MarkdownEditorWindow.h"
#include "DAVev/Markdown/MarkdownEditorWindowController.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/MarkdownSourceView.h"
#include "DAVev/Markdown/MarkdownTextView.h"
#include "DAVev/Markdown/MarkdownTopBar.h"
#include "tests/Markdown/MarkdownFixture.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeMarkdownDialogs.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeWebView.h"
#include "tests/Support/FakeWorkspace.h"

#include <QTest>

#include <memory>
#include <vector>

namespace tavrix::test {

// The real controller and window over fake dialogs, web views and folder watch, in English.
class MarkdownEditorWindowFixture : public MarkdownFixture {
protected:
    MarkdownEditorWindowFixture() { start(); }

    // The controller a start of the application makes, the one before it gone; over `shown`
    // when given, else over the fake dialogs.
    void start(MarkdownDialogs *shown = nullptr)
    {
        controller.reset();
        auto watch = std::make_unique<FakeFolderWatcher>();
        editorWatcher = watch.get();
        controller = std::make_unique<MarkdownEditorWindowController>(
            MarkdownEditorWindowController::Services{
                .scheduler = scheduler,
                .defaults = preferences,
                .settings = settings,
                .dialogs = shown ? *shown : dialogs,
                .pasteboard = pasteboard,
                .workspace = workspace,
                .activation = activation,
                .makeWebView = [this] { return makeView(); },
                .pageFolder = pageFolder(),
                .readMode = platform::SerialQueue::Mode::synchronous,
            },
            std::move(watch));
    }

    static QString pageFolder()
    {
        const QString path = folder(QStringLiteral("MarkdownWeb"));
        put(path + QStringLiteral("/index.html"), "<html></html>");
        return path;
    }

    platform::WebEngine::Outcome makeView()
    {
        auto view = std::make_unique<FakeWebView>();
        views.push_back(view.get());
        return std::unique_ptr<platform::WebView>(std::move(view));
    }

    MarkdownModel &editorModel() { return controller->model(); }
    MarkdownEditorView &view() { return controller->window()->view(); }
    MarkdownTextView &text() { return view().sourceView().textView(); }
    MarkdownTopBar &bar() { return view().topBar(); }

    void type(const QString &keys)
    {
        QTest::keyClicks(&text(), keys);
    }
    void openDocument(const QString &path, const QByteArray &bytes)
    {
        put(path, bytes);
        ASSERT_TRUE(openNow(editorModel(), scheduler, path));
        scheduler.advance(2);
    }

    ChosenLanguage english{QStringLiteral("en")};
    MarkdownSettings settings{preferences};
    FakeMarkdownDialogs dialogs;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeApplicationActivation activation;
    FakeFolderWatcher *editorWatcher = nullptr;
    std::vector<FakeWebView *> views;
    std::unique_ptr<MarkdownEditorWindowController> controller;
};

} // namespace tavrix::test
