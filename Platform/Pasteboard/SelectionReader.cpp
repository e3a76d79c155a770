#include "Platform/Pasteboard/SelectionReader.h"

#include "Platform/Desktop/XcbReply.h"

#include <QImageReader>
#include <QScopeGuard>

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tavrix::platform {

namespace {

using SelectionClock = std::chrono::steady_clock;
using ReadOutcome = Pasteboard::Reading::Outcome;

// How often a wait for the owner checks that it still owns the selection.
constexpr qint64 ownerCheckMs = 100;
// A transfer larger than this is refused rather than held in memory.
constexpr qsizetype largestTransfer = 256 * 1024 * 1024;

// Targets that name no data of the offer.
const QStringList protocolTargets = {
    QStringLiteral("TARGETS"),       QStringLiteral("TIMESTAMP"),        QStringLiteral("MULTIPLE"),
    QStringLiteral("SAVE_TARGETS"),  QStringLiteral("DELETE"),           QStringLiteral("INSERT_SELECTION"),
    QStringLiteral("INSERT_PROPERTY"),
};
// X's own text targets, which Qt and every toolkit offer as plain text.
const QStringList textTargets = {QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"), QStringLiteral("TEXT"),
                                 QStringLiteral("COMPOUND_TEXT")};
// The text targets read, in the order tried, and whether each is Latin-1.
const std::pair<QString, bool> readableTexts[] = {
    {QStringLiteral("UTF8_STRING"), false},
    {QStringLiteral("text/plain;charset=utf-8"), false},
    {QStringLiteral("text/plain"), false},
    {QStringLiteral("STRING"), true},
};

enum class OwnerAnswer { data, refused, timedOut };

struct TransferredBytes {
    OwnerAnswer answer = OwnerAnswer::refused;
    QByteArray bytes;
};

// One read under way on the reader's thread, over its connection.
class SelectionTransfer {
public:
    SelectionTransfer(xcb_connection_t *connection, int stopSignal, SelectionClock::time_point deadline)
        : m_connection(connection), m_stopSignal(stopSignal), m_deadline(deadline)
    {
    }

    ReadOutcome run(const Pasteboard::Request &request, const QByteArrayList &pictureFormats, PasteboardContents &contents);

private:
    xcb_atom_t atom(const QString &name);
    QStringList namesOf(const std::vector<xcb_atom_t> &atoms);
    std::optional<QString> pictureTarget(const QStringList &offered, const QByteArrayList &pictureFormats) const;
    std::optional<std::pair<QString, bool>> textTarget(const QStringList &offered) const;
    std::optional<std::pair<QString, bool>> targetFor(const QString &format, const QStringList &offered,
                                                      const QByteArrayList &pictureFormats) const;
    // The targets the owner offers, their formats added to `contents`; nothing when it did not answer.
    std::optional<QStringList> listTargets(PasteboardContents &contents);
    TransferredBytes convert(const QString &target);
    TransferredBytes receive(xcb_atom_t property);
    bool readProperty(xcb_atom_t property, xcb_atom_t &type, QByteArray &into);
    // The next event, or nothing once the deadline passed, the owner left or the reader stops.
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> nextEvent();
    xcb_window_t currentOwner();

    xcb_connection_t *m_connection;
    int m_stopSignal;
    SelectionClock::time_point m_deadline;

    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_window_t m_owner = XCB_NONE;
    bool m_ownerLeft = false;
    std::unordered_map<QString, xcb_atom_t> m_atoms;
};

xcb_atom_t SelectionTransfer::atom(const QString &name)
{
    if (const auto found = m_atoms.find(name); found != m_atoms.end())
        return found->second;
    const QByteArray latin = name.toLatin1();
    const auto reply = adoptReply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(latin.size()), latin.constData()), nullptr));
    const xcb_atom_t made = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    m_atoms.emplace(name, made);
    return made;
}

QStringList SelectionTransfer::namesOf(const std::vector<xcb_atom_t> &atoms)
{
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(atoms.size());
    for (const xcb_atom_t each : atoms)
        cookies.push_back(xcb_get_atom_name(m_connection, each));
    QStringList names;
    for (const xcb_get_atom_name_cookie_t cookie : cookies)
        if (const auto reply = adoptReply(xcb_get_atom_name_reply(m_connection, cookie, nullptr)))
            names << QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    return names;
}

std::optional<QString> SelectionTransfer::pictureTarget(const QStringList &offered, const QByteArrayList &pictureFormats) const
{
    if (offered.contains(Pasteboard::png))
        return Pasteboard::png;
    for (const QString &format : offered)
        if (format.startsWith(QLatin1String("image/")) && pictureFormats.contains(format.toLatin1()))
            return format;
    return std::nullopt;
}

std::optional<std::pair<QString, bool>> SelectionTransfer::textTarget(const QStringList &offered) const
{
    for (const auto &candidate : readableTexts)
        if (offered.contains(candidate.first))
            return candidate;
    return std::nullopt;
}

std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> SelectionTransfer::nextEvent()
{
    for (;;) {
        if (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            return {event, &std::free};
        if (xcb_connection_has_error(m_connection))
            return {nullptr, &std::free};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - SelectionClock::now()).count();
        if (left <= 0)
            return {nullptr, &std::free};
        pollfd watched[] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_stopSignal, POLLIN, 0}};
        const int ready = poll(watched, 2, static_cast<int>(std::min<qint64>(left, ownerCheckMs)));
        if (ready > 0 && watched[1].revents != 0)
            return {nullptr, &std::free};
        // An owner that left (one that serves a single request, say) will never answer.
        if (ready == 0 && currentOwner() != m_owner) {
            m_ownerLeft = true;
            return {nullptr, &std::free};
        }
    }
}

xcb_window_t SelectionTransfer::currentOwner()
{
    const auto reply = adoptReply(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

bool SelectionTransfer::readProperty(xcb_atom_t property, xcb_atom_t &type, QByteArray &into)
{
    const auto reply = adoptReply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, largestTransfer / 4), nullptr));
    if (!reply || reply->bytes_after > 0)
        return false;
    type = reply->type;
    const int length = xcb_get_property_value_length(reply.get());
    if (into.size() + length > largestTransfer)
        return false;
    into.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    return true;
}

TransferredBytes SelectionTransfer::receive(xcb_atom_t property)
{
    xcb_atom_t type = XCB_NONE;
    QByteArray first;
    if (!readProperty(property, type, first))
        return {};
    xcb_flush(m_connection);
    if (type != atom(QStringLiteral("INCR")))
        return {OwnerAnswer::data, first};
    // The deletion above asked the owner for the first piece; each piece arrives as a new value
    // of the property, which reading deletes again, and an empty one ends the transfer.
    QByteArray bytes;
    while (auto event = nextEvent()) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notice = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (notice->window != m_window || notice->atom != property || notice->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        const qsizetype before = bytes.size();
        if (!readProperty(property, type, bytes))
            return {};
        xcb_flush(m_connection);
        if (bytes.size() == before)
            return {OwnerAnswer::data, bytes};
    }
    return {OwnerAnswer::timedOut, {}};
}

TransferredBytes SelectionTransfer::convert(const QString &target)
{
    const xcb_atom_t property = atom(QStringLiteral("TAVRIX_SELECTION"));
    const xcb_atom_t wanted = atom(target);
    xcb_convert_selection(m_connection, m_window, m_selection, wanted, property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    while (auto event = nextEvent()) {
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto *notice = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
        if (notice->requestor != m_window || notice->selection != m_selection)
            continue;
        if (notice->property == XCB_NONE)
            return {};
        return receive(notice->property);
    }
    return {OwnerAnswer::timedOut, {}};
}

// The target that gives `format`, and whether its text is Latin-1.
std::optional<std::pair<QString, bool>> SelectionTransfer::targetFor(const QString &format, const QStringList &offered,
                                                                     const QByteArrayList &pictureFormats) const
{
    if (format == PasteboardContents::plainText)
        return textTarget(offered);
    if (format == Pasteboard::anyImage) {
        const auto picture = pictureTarget(offered, pictureFormats);
        return picture ? std::optional(std::pair(*picture, false)) : std::nullopt;
    }
    return offered.contains(format) ? std::optional(std::pair(format, false)) : std::nullopt;
}

std::optional<QStringList> SelectionTransfer::listTargets(PasteboardContents &contents)
{
    const TransferredBytes listed = convert(QStringLiteral("TARGETS"));
    if (listed.answer == OwnerAnswer::timedOut)
        return std::nullopt;
    // An owner that refused the list (one tearing its offer down, say) gave no bytes, and
    // the empty vector has no storage to copy into.
    std::vector<xcb_atom_t> atoms(static_cast<std::size_t>(listed.bytes.size()) / sizeof(xcb_atom_t));
    if (!atoms.empty())
        std::memcpy(atoms.data(), listed.bytes.constData(), atoms.size() * sizeof(xcb_atom_t));
    const QStringList offered = namesOf(atoms);
    for (const QString &name : offered) {
        const QString format = textTargets.contains(name) ? PasteboardContents::plainText : name;
        if (!protocolTargets.contains(name) && !contents.formats.contains(format))
            contents.formats << format;
    }
    return offered;
}

ReadOutcome SelectionTransfer::run(const Pasteboard::Request &request, const QByteArrayList &pictureFormats, PasteboardContents &contents)
{
    m_selection = request.selection == Pasteboard::Selection::primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : atom(QStringLiteral("CLIPBOARD"));
    m_owner = currentOwner();
    if (m_owner == XCB_NONE)
        return ReadOutcome::nothing;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const auto destroy = qScopeGuard([this] {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    });

    const std::optional<QStringList> offered = listTargets(contents);
    if (m_ownerLeft)
        return ReadOutcome::nothing;
    if (!offered)
        return ReadOutcome::noAnswer;
    for (const QString &format : request.formats) {
        if (request.fetchedEnough && request.fetchedEnough(contents))
            break;
        const auto target = targetFor(format, *offered, pictureFormats);
        const QString key = format == PasteboardContents::plainText ? format : target ? target->first : QString();
        if (!target || contents.fetched.contains(key))
            continue;
        const TransferredBytes got = convert(target->first);
        // What an owner that left gave before it did is kept.
        if (m_ownerLeft)
            break;
        if (got.answer == OwnerAnswer::timedOut) {
            contents = {};
            return ReadOutcome::noAnswer;
        }
        if (got.answer == OwnerAnswer::data)
            contents.fetched.insert(key, target->second ? QString::fromLatin1(got.bytes).toUtf8() : got.bytes);
    }
    return ReadOutcome::held;
}

} // namespace

SelectionReader::SelectionReader() : m_stopSignal(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SelectionReader::~SelectionReader()
{
    m_stopping = true;
    const uint64_t one = 1;
    static_cast<void>(write(m_stopSignal, &one, sizeof one));
    for (Worker &worker : m_workers)
        worker.thread.join();
    close(m_stopSignal);
}

void SelectionReader::joinFinished()
{
    m_workers.remove_if([](Worker &worker) {
        if (!worker.finished)
            return false;
        worker.thread.join();
        return true;
    });
}

void SelectionReader::read(const Pasteboard::Request &request, Delivery delivery)
{
    joinFinished();
    if (m_pictureFormats.isEmpty() && request.formats.contains(Pasteboard::anyImage))
        m_pictureFormats = QImageReader::supportedMimeTypes();
    const auto deadline = SelectionClock::now() + std::chrono::milliseconds(Pasteboard::answerBoundMs);
    Worker &worker = m_workers.emplace_back();
    worker.thread = std::thread([this, &worker, request, pictureFormats = m_pictureFormats, delivery = std::move(delivery), deadline] {
        // The display is the one Qt was given, through the environment.
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                      &xcb_disconnect);
        PasteboardContents contents;
        ReadOutcome outcome = ReadOutcome::nothing;
        if (!xcb_connection_has_error(connection.get()))
            outcome = SelectionTransfer(connection.get(), m_stopSignal, deadline).run(request, pictureFormats, contents);
        if (!m_stopping)
            delivery(outcome, std::move(contents));
        worker.finished = true;
    });
}

} // namespace tavrix::platform
