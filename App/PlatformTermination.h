#pragma once

#include <QObject>

#include <functional>

namespace tavrix {

// The platform's own request to end the process (the desktop session ending, the window
// system's quit) reaches `terminate` instead of Qt's default, which asks every window to
// close and gives up on the first that refuses. Main thread only.
class PlatformTermination : public QObject {
    Q_OBJECT
public:
    PlatformTermination(QObject &application, std::function<void()> terminate);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject &m_application;
    std::function<void()> m_terminate;
};

} // namespace tavrix
