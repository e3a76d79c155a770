#pragma once

#include <QProcess>

namespace tavrix::test {

// xcompmgr on the test display while the object lives (scripts/bootstrap installs it): `start()`
// returns once it holds the screen's compositing selection, `stop()` once it has let go of it.
class TestCompositor {
public:
    TestCompositor() = default;
    TestCompositor(const TestCompositor &) = delete;
    TestCompositor &operator=(const TestCompositor &) = delete;
    ~TestCompositor() { stop(); }

    [[nodiscard]] bool start();
    bool stop();
    // Whether any compositing manager holds the display's selection.
    static bool runs();

private:
    QProcess m_process;
};

} // namespace tavrix::test
