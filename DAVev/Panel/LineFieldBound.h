#pragma once

class QLineEdit;

namespace tavrix {

// The one-line fields' share of the text fields' bound: a field keeps the first characters of a
// paste up to the bound's line length, and a tip under it says that the rest was left out. Qt
// lays a field's line out whole at every change, which a paste of megabytes makes slow.
class LineFieldBound {
public:
    static void apply(QLineEdit &field);
};

} // namespace tavrix
