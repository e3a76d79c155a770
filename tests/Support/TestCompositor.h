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

    // How xcompmgr draws shadows: none, or its own blurred ones ("-c") under every window it
    // takes for opaque.
    enum class Shadows { none, client };

    [[nodiscard]] bool start(Shadows shadows = Shadows::none);
    bool stop();
    // Whether any compositing manager holds the display's selection.
    static bool runs();

private:
    QProcess m_process;
};

} // namespace tavrix::test
