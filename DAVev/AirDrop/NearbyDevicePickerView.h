#pragma once

#include "Platform/Share/NearbyDevices.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
} // namespace tavrix::platform

namespace tavrix {

class NearbyDeviceRow;
class PanelFooterButton;
class PanelLabel;
class PanelSpinner;

// The picker's content: header, what is being sent, then a spinner while devices are asked
// for, the device rows, or a message saying why there are none; a hint under them, and the
// Cancel button that closes the picker as Escape does.
class NearbyDevicePickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{340, 360};

    NearbyDevicePickerView(platform::Scheduler &scheduler, std::function<void(int row)> onChoose, std::function<void()> onCancel,
                           QWidget *parent = nullptr);

    void setSummary(const QString &kind, const QString &detail);
    void showLooking();
    // The spinner ticks while its widget is shown, and the content outlives the window's
    // visibility: a hidden picker stops it.
    void stopLooking();
    void showDevices(const QList<platform::NearbyDevice> &devices);
    void showMessage(const QString &text);
    void select(int row);
    void setHint(const QString &text);

    QList<NearbyDeviceRow *> rows() const { return m_rows; }
    bool isLooking() const;
    QString message() const;
    QString hint() const;
    QString summary() const;
    PanelFooterButton &cancelButton() const { return *m_cancel; }

private:
    void clearRows();

    std::function<void(int)> m_onChoose;
    PanelLabel *m_summary = nullptr;
    PanelSpinner *m_spinner = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    PanelLabel *m_message = nullptr;
    PanelLabel *m_hint = nullptr;
    PanelFooterButton *m_cancel = nullptr;
    QList<NearbyDeviceRow *> m_rows;
};

} // namespace tavrix
