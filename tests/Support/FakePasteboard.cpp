#include "tests/Support/FakePasteboard.h"

#include <QImage>

namespace tavrix::test {

void FakePasteboard::copy(Content content)
{
    replace(std::move(content));
}

void FakePasteboard::replace(Content content)
{
    m_content = std::move(content);
    ++m_changeCount;
    emit changed();
}

std::optional<QString> FakePasteboard::text() const
{
    const auto bytes = data(plainText);
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
}

std::optional<QByteArray> FakePasteboard::data(const QString &format) const
{
    const auto found = m_content.constFind(format);
    return found == m_content.cend() ? std::nullopt : std::optional(*found);
}

platform::Pasteboard::Reading FakePasteboard::readNow(const Request &request)
{
    const Content &offer = request.selection == Selection::primary ? m_primary : m_content;
    Reading reading;
    reading.changeCount = m_changeCount;
    reading.outcome = offer.isEmpty() ? Reading::Outcome::nothing : Reading::Outcome::held;
    reading.contents.formats = offer.keys();
    const auto enough = [&] { return request.fetchedEnough && request.fetchedEnough(reading.contents); };
    for (const QString &format : request.formats) {
        if (enough())
            break;
        if (format != anyImage) {
            if (offer.contains(format)) {
                fetched << format;
                reading.contents.fetched.insert(format, offer.value(format));
            }
            continue;
        }
        for (auto it = offer.cbegin(); it != offer.cend(); ++it)
            if (it.key().startsWith(QLatin1String("image/")) && !QImage::fromData(it.value()).isNull()) {
                fetched << it.key();
                reading.contents.fetched.insert(it.key(), it.value());
                break;
            }
    }
    return reading;
}

void FakePasteboard::read(const Request &request, const QObject *context, std::function<void(const Reading &)> done)
{
    m_pending.append({readNow(request), context, std::move(done)});
    if (!holdReads)
        answer(m_pending.size() - 1);
}

void FakePasteboard::deliver(qsizetype index, bool answered)
{
    Pending pending = m_pending.takeAt(index);
    if (!answered)
        pending.reading = {Reading::Outcome::noAnswer, {}, pending.reading.changeCount};
    if (pending.context)
        pending.done(pending.reading);
}

void FakePasteboard::answer(qsizetype index)
{
    deliver(index, true);
}

void FakePasteboard::leaveUnanswered(qsizetype index)
{
    deliver(index, false);
}

void FakePasteboard::write(const Offer &offer)
{
    ++writes;
    Content content;
    if (offer.text)
        content.insert(plainText, offer.text->toUtf8());
    for (const auto &[format, bytes] : offer.items)
        content.insert(format, bytes);
    if (offer.png)
        content.insert(png, *offer.png);
    replace(std::move(content));
}

void FakePasteboard::clear()
{
    replace({});
}

} // namespace tavrix::test
