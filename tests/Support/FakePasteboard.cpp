#include "tests/Support/FakePasteboard.h"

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

QStringList FakePasteboard::formats() const
{
    return m_content.keys();
}

std::optional<QString> FakePasteboard::text() const
{
    const auto bytes = data(plainText);
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
}

std::optional<QByteArray> FakePasteboard::data(const QString &format) const
{
    fetched << format;
    const auto found = m_content.constFind(format);
    return found == m_content.cend() ? std::nullopt : std::optional(*found);
}

std::optional<QImage> FakePasteboard::image() const
{
    for (auto it = m_content.cbegin(); it != m_content.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("image/")))
            continue;
        fetched << it.key();
        QImage picture;
        if (picture.loadFromData(it.value()))
            return picture;
    }
    return std::nullopt;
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
