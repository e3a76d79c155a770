#include "DAVev/AirDrop/NearbyDevicePicker.h"

#include "DAVev/AirDrop/AirDropService.h"
#include "DAVev/AirDrop/AirDropSummary.h"
#include "DAVev/AirDrop/NearbyDevicePickerView.h"
#include "DAVev/AirDrop/NearbyDeviceRow.h"
#include "DAVev/AirDrop/NearbyImageFiles.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"

#include <QKeyEvent>
#include <QPointer>
#include <QUrl>

namespace tavrix {

namespace {

const QString pickerSymbol = QStringLiteral("shareplay");

QString pickerFailureReason(const platform::NearbyHandOff &outcome)
{
    using Outcome = platform::NearbyHandOff::Outcome;
    switch (outcome.outcome) {
    case Outcome::unreachable: return L(QStringLiteral("airdrop.picker.unreachable"));
    case Outcome::notAnswering: return L(QStringLiteral("airdrop.picker.noAnswer"));
    case Outcome::refused:
    case Outcome::handedOff: break;
    }
    return L(QStringLiteral("airdrop.picker.refused"), outcome.detail);
}

} // namespace

struct NearbyDevicePicker::Request {
    QVariantList items;
    Done done;
    bool handingOff = false;
};

NearbyDevicePicker::NearbyDevicePicker(Services services, ThemeStore &themeStore, ToolPanelHost::Services hostServices,
                                       QObject *parent)
    : ToolPanelController(themeStore, {QStringLiteral("share.picker"), baseSize, cornerRadius, NearbyDevicePickerView::contentSize},
                          std::move(hostServices), parent)
    , m_services(std::move(services))
{
    host().setKeyHandler([self = QPointer(this)](QKeyEvent &event) { return self && self->handleKey(event); });
    host().setEscapeHandler([self = QPointer(this)] {
        if (self)
            self->hide(true);
        return true;
    });
}

// At quit an open request is dropped: whoever asked may be gone already.
NearbyDevicePicker::~NearbyDevicePicker() = default;

QWidget *NearbyDevicePicker::makeView()
{
    m_view = new NearbyDevicePickerView(
        m_services.scheduler,
        [self = QPointer(this)](int row) {
            if (self)
                self->choose(row);
        },
        [self = QPointer(this)] {
            if (self)
                self->hide(true);
        });
    return m_view;
}

void NearbyDevicePicker::present(QVariantList items, Done done)
{
    if (m_request)
        finish(false);
    m_request = std::make_shared<Request>(Request{std::move(items), std::move(done)});
    Log::event(QStringLiteral("airdrop"), QStringLiteral("picker show"));
    if (!isVisible())
        show();
    const AirDropSummary summary = AirDropSummary::of(m_request->items);
    m_view->setSummary(summary.kind, summary.detail);
    m_view->setHint({});
    if (!m_subscription)
        m_subscription = m_services.devices.watch([self = QPointer(this)] {
            if (self && self->m_request)
                self->fetch(self->m_generation);
        });
    refresh();
}

void NearbyDevicePicker::hide(bool restoreFocus)
{
    if (m_request)
        finish(false);
    ++m_generation;
    m_subscription.reset();
    if (m_view)
        m_view->stopLooking();
    ToolPanelController::hide(restoreFocus);
}

void NearbyDevicePicker::finish(bool handedOff)
{
    const std::shared_ptr<Request> request = std::exchange(m_request, nullptr);
    if (request->done)
        std::exchange(request->done, nullptr)(handedOff);
}

void NearbyDevicePicker::refresh()
{
    m_state = State::looking;
    m_devices.clear();
    m_selected = -1;
    m_view->showLooking();
    fetch(++m_generation);
}

QCoro::Task<void> NearbyDevicePicker::fetch(int generation)
{
    QPointer self(this);
    const platform::NearbyDeviceList list = co_await m_services.devices.devices();
    if (self && generation == m_generation)
        showList(list);
}

void NearbyDevicePicker::showList(const platform::NearbyDeviceList &list)
{
    if (const auto *unavailable = std::get_if<platform::NearbyUnavailable>(&list)) {
        m_devices.clear();
        m_selected = -1;
        m_state = *unavailable == platform::NearbyUnavailable::notInstalled ? State::notInstalled : State::notAnswering;
        m_view->showMessage(L(m_state == State::notInstalled ? QStringLiteral("airdrop.picker.notInstalled")
                                                             : QStringLiteral("airdrop.picker.noAnswer")));
        return;
    }
    const QString chosenId = m_devices.value(m_selected).id;
    m_devices = std::get<QList<platform::NearbyDevice>>(list);
    if (m_devices.isEmpty()) {
        m_state = State::none;
        m_selected = -1;
        m_view->showMessage(L(QStringLiteral("airdrop.picker.none")));
        return;
    }
    m_state = State::devices;
    m_view->showDevices(m_devices);
    m_selected = -1;
    for (int index = 0; index < m_devices.size(); ++index) {
        if (!m_devices[index].canShare)
            continue;
        if (m_selected < 0 || m_devices[index].id == chosenId)
            m_selected = index;
    }
    m_view->select(m_selected);
}

void NearbyDevicePicker::moveSelection(int step)
{
    for (int index = m_selected + step; index >= 0 && index < m_devices.size(); index += step) {
        if (m_devices[index].canShare) {
            m_selected = index;
            m_view->select(index);
            return;
        }
    }
}

bool NearbyDevicePicker::handleKey(QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Down: moveSelection(+1); return true;
    case Qt::Key_Up: moveSelection(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: choose(m_selected); return true;
    default: return false;
    }
}

void NearbyDevicePicker::choose(int row)
{
    if (!m_request || m_request->handingOff || row < 0 || row >= m_devices.size() || !m_devices[row].canShare)
        return;
    m_selected = row;
    m_view->select(row);
    m_view->setHint({});
    handOff(m_request, m_devices[row]);
}

QCoro::Task<void> NearbyDevicePicker::handOff(std::shared_ptr<Request> request, platform::NearbyDevice device)
{
    QPointer self(this);
    request->handingOff = true;
    const qsizetype total = request->items.size();
    qsizetype sent = 0;
    platform::NearbyHandOff outcome;
    QStringList went;   // written files that were handed off
    QStringList stayed; // written files that were not
    for (const QVariant &item : request->items) {
        if (item.typeId() == QMetaType::QUrl) {
            outcome = co_await m_services.devices.shareFile(device.id, item.toUrl().toLocalFile());
        } else if (const auto text = AirDropService::textOf(item)) {
            outcome = co_await m_services.devices.shareText(device.id, *text);
        } else {
            const std::optional<QString> path = co_await m_services.images.write(item.value<QImage>());
            if (!self)
                co_return;
            if (!path) {
                outcome = {platform::NearbyHandOff::Outcome::refused, L(QStringLiteral("airdrop.picker.noImage"))};
                break;
            }
            outcome = co_await m_services.devices.shareFile(device.id, *path);
            (outcome.handedOff() ? went : stayed) << *path;
        }
        if (!self)
            co_return;
        if (!outcome.handedOff())
            break;
        ++sent;
    }
    request->handingOff = false;
    // What went is read by the transfer a while longer; what did not is of no further use.
    for (const QString &path : std::as_const(went))
        m_services.images.release(path);
    for (const QString &path : std::as_const(stayed))
        m_services.images.remove(path);
    if (request != m_request)
        co_return;
    if (sent < total) {
        Log::error(QStringLiteral("airdrop"), QStringLiteral("hand-off failed after %1 of %2 items").arg(sent).arg(total));
        m_view->setHint(Lp(QStringLiteral("airdrop.picker.failed"), total, int(sent), int(total), pickerFailureReason(outcome)));
        co_return;
    }
    Log::event(QStringLiteral("airdrop"), QStringLiteral("handed off %1 items").arg(total));
    finish(true);
    hide(true);
    if (m_services.toast)
        m_services.toast(L(QStringLiteral("airdrop.handedOff"), device.name), pickerSymbol);
}

} // namespace tavrix
