#pragma once

#include <QWidget>

namespace tavrix {

// The account page. Signing in is not part of Tavrix yet: the page says so.
class AccountSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AccountSettingsView(QWidget *parent = nullptr);
};

} // namespace tavrix
