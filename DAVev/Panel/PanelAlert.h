#pragma once

class QMessageBox;
class QString;
class QWidget;

namespace tavrix {

// A panel's question: a window-modal alert over the panel window that holds `owner`, in the
// panels' dark look, titled in its text (a sheet shows no title bar), deleting itself when it
// closes. Not yet open and without buttons.
class PanelAlert {
public:
    static QMessageBox *make(QWidget &owner, const QString &title);
};

} // namespace tavrix
