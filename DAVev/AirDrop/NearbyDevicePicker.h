#pragma once

#include "DAVev/Panel/ToolPanelController.h"
#include "Platform/Share/NearbyDevices.h"

#include <QCoro/QCoroTask>
#include <QVariantList>

#include <functional>
#include <memory>

namespace tavrix {

class NearbyDevicePickerView;
class NearbyImageFiles;

// Where the user picks the device that items go to: lists the paired devices that can be
// reached, follows changes of that list while shown, and hands the items off to the chosen
// one. Up and Down choose, Return or a click hands off, Escape closes without sending. Main
// thread only.
class NearbyDevicePicker : public ToolPanelController {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{340, 360};
    static constexpr double cornerRadius = 16;

    enum class State { looking, devices, none, notInstalled, notAnswering };
    // Whether the items were handed off; runs once.
    using Done = std::function<void(bool handedOff)>;

    struct Services {
        platform::NearbyDevices &devices;
        platform::Scheduler &scheduler;
        NearbyImageFiles &images;
        // The localised text and a symbol.
        std::function<void(const QString &, const QString &)> toast;
    };

    NearbyDevicePicker(Services services, ThemeStore &themeStore, ToolPanelHost::Services hostServices,
                       QObject *parent = nullptr);
    ~NearbyDevicePicker() override;

    // Shows the picker for `items`; a request still open ends as not handed off.
    void present(QVariantList items, Done done);
    void hide(bool restoreFocus) override;
    // Hands the items off to the device of `row`, when it takes them.
    void choose(int row);

    State state() const { return m_state; }
    const QList<platform::NearbyDevice> &devices() const { return m_devices; }
    int selected() const { return m_selected; }
    bool hasRequest() const { return m_request != nullptr; }
    bool isWatching() const { return m_subscription != nullptr; }
    NearbyDevicePickerView *view() const { return m_view; }

private:
    struct Request;

    QWidget *makeView() override;
    bool handleKey(QKeyEvent &event);
    void moveSelection(int step);
    void refresh();
    QCoro::Task<void> fetch(int generation);
    QCoro::Task<void> handOff(std::shared_ptr<Request> request, platform::NearbyDevice device);
    void showList(const platform::NearbyDeviceList &list);
    // Ends the open request, as handed off or not, and forgets it.
    void finish(bool handedOff);

    Services m_services;
    NearbyDevicePickerView *m_view = nullptr; // owned by the host's window
    std::shared_ptr<Request> m_request;
    std::unique_ptr<platform::NearbyDevices::Subscription> m_subscription;
    State m_state = State::looking;
    QList<platform::NearbyDevice> m_devices;
    int m_selected = -1;
    // Raised by every present and hide: a list answer for an older one is dropped.
    int m_generation = 0;
};

} // namespace tavrix
