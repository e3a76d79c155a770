#pragma once

#include <QWidget>

#include <functional>

namespace tavrix {

// The top row of a sheet inside the authenticator panel: a back chevron, the title, and a
// divider under them.
class AuthSheetHeader : public QWidget {
    Q_OBJECT
public:
    AuthSheetHeader(const QString &title, std::function<void()> back, QWidget *parent = nullptr);

    QWidget *backButton() const { return m_back; }
    // The hairline between a header and what follows it.
    static QWidget *divider();

private:
    QWidget *m_back;
};

} // namespace tavrix
