#pragma once

#include "DAVev/DevTools/DevToolsFileChooser.h"
#include "DAVev/DevTools/ToolServices.h"
#include "tests/DevTools/QtPrinting.h"
#include "tests/Support/FakeColorSampler.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/ManualScheduler.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTest>

#include <memory>

namespace tavrix::test::devtools {

// Answers when the test says; with `showDialog` it puts a window-modal dialog over the panel.
class FakeFileChooser final : public DevToolsFileChooser {
public:
    struct Request {
        enum Kind { open, save } kind;
        QString name;
    };

    void openImage(QWidget *window, Done done) override { begin(window, {Request::open, {}}, std::move(done)); }
    void savePNG(QWidget *window, const QString &name, Done done) override { begin(window, {Request::save, name}, std::move(done)); }
    void cancel() override
    {
        ++cancels;
        m_done = {};
        dialog.reset();
    }
    void answer(std::optional<QString> path)
    {
        dialog.reset();
        if (auto done = std::exchange(m_done, {}))
            done(std::move(path));
    }
    bool isOpen() const { return bool(m_done); }

    bool showDialog = false;
    QList<Request> requests;
    int cancels = 0;
    std::unique_ptr<QDialog> dialog;

private:
    void begin(QWidget *window, Request request, Done done)
    {
        requests << request;
        m_done = std::move(done);
        if (!showDialog)
            return;
        dialog = std::make_unique<QDialog>(window);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
    }

    Done m_done;
};

// The services every tool view is given, all fake.
struct ToolHarness {
    ManualScheduler scheduler;
    FakePasteboard pasteboard;
    FakeColorSampler sampler;
    FakeFileChooser chooser;
    DevToolsServices services{scheduler, pasteboard, sampler, chooser};
};

inline void click(QAbstractButton &button, QPoint at = {})
{
    QTest::mouseClick(&button, Qt::LeftButton, {}, at.isNull() ? button.rect().center() : at);
}

} // namespace tavrix::test::devtools
