#pragma once

#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

namespace tavrix::test {

// Makes `window` what a panel's window is to its card view: frameless, translucent, all view.
inline void fillCardWindow(QWidget &window, QWidget *view, QSize size)
{
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setWindowFlags(Qt::FramelessWindowHint);
    auto *fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(view);
    window.resize(size);
}

} // namespace tavrix::test
