#pragma once

#include "Platform/Share/NearbyDevices.h"

#include <QWidget>

#include <functional>

namespace tavrix {

// One device in the picker: the symbol of its type, its name (remote text, drawn plain and
// elided) and, when it takes nothing, a dimmed note saying so.
class NearbyDeviceRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 40;

    NearbyDeviceRow(platform::NearbyDevice device, std::function<void()> onClick, QWidget *parent = nullptr);

    const platform::NearbyDevice &device() const { return m_device; }
    bool isChoosable() const { return m_device.canShare; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // The symbol for a device type.
    static QString symbol(const QString &type);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    platform::NearbyDevice m_device;
    std::function<void()> m_onClick;
    bool m_selected = false;
    bool m_hovered = false;
};

} // namespace tavrix
