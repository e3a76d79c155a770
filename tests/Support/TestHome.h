#pragma once

#include <QString>

namespace tavrix::test {

// Every test runs with HOME and the XDG folders pointing into a fresh temporary folder,
// removed when the test ends.
class TestHome {
public:
    static QString path();
    static QString dataFolder(); // $XDG_DATA_HOME/Tavrix
};

} // namespace tavrix::test
