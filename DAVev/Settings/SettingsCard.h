#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tavrix {

// A settings card: its content inset 14 on a faint rounded fill.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    SettingsCard(double radius, int spacing, QWidget *parent = nullptr);

    QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_radius;
    QVBoxLayout *m_content;
};

} // namespace tavrix
