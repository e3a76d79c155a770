#pragma once

#include <QWidget>

namespace tavrix {

class EscapeActionRouter;

// A sheet shown in place of the authenticator panel's main column. While it is on screen its
// Escape handler is the panel's newest; it takes the handler away when it goes.
class AuthSheet : public QWidget {
    Q_OBJECT
public:
    ~AuthSheet() override;

    // Puts the sheet's Escape handler on top again (the panel came back with the sheet open).
    void registerEscape();
    // Whether a dialog of the sheet is up; it then answers Escape itself.
    virtual bool hasOpenDialog() const { return false; }

protected:
    AuthSheet(EscapeActionRouter &escapeRouter, QString escapeId, QWidget *parent = nullptr);
    virtual void handleEscape() = 0;

private:
    EscapeActionRouter &m_escapeRouter;
    QString m_escapeId;
};

} // namespace tavrix
