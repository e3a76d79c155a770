#include "DAVev/Core/UnreadRecords.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/JsonWriter.h"

#include <QFileInfo>

#include <algorithm>

namespace tavrix {

void UnreadRecords::keep(const JsonReader &element, const std::exception &error)
{
    m_records.push_back(element.value());
    // A reader's error names the member and the type it wanted; anything else says only that it
    // failed, since its text might quote a value.
    const auto *readerError = dynamic_cast<const JsonReader::Error *>(&error);
    m_reasons << (readerError ? QString::fromUtf8(readerError->what()) : element.path() + QStringLiteral(": not readable"));
}

void UnreadRecords::appendTo(nlohmann::json &list) const
{
    for (const nlohmann::json &record : m_records)
        list.push_back(record);
}

void UnreadRecords::unite(const UnreadRecords &other)
{
    for (std::size_t index = 0; index < other.m_records.size(); ++index) {
        if (std::find(m_records.begin(), m_records.end(), other.m_records[index]) != m_records.end())
            continue;
        m_records.push_back(other.m_records[index]);
        m_reasons << other.m_reasons.value(qsizetype(index));
    }
}

QByteArray UnreadRecords::toBytes() const
{
    nlohmann::json list = nlohmann::json::array();
    appendTo(list);
    return platform::JsonWriter::pretty(list);
}

bool UnreadRecords::keepBeside(const QString &storeFile, const QString &category)
{
    m_keptIn = writeBeside(storeFile, toBytes(), category);
    log(category, storeFile, m_keptIn);
    return !m_keptIn.isEmpty();
}

QString UnreadRecords::writeBeside(const QString &storeFile, const QByteArray &bytes, const QString &category)
{
    const QString path = setAsidePath(storeFile);
    if (const std::optional<QString> error = platform::AtomicFile::write(path, bytes)) {
        Log::error(category, QStringLiteral("the records set aside stay only in ") + QFileInfo(storeFile).fileName()
                                 + QStringLiteral(": ") + *error);
        return {};
    }
    return QFileInfo(path).fileName();
}

QString UnreadRecords::Notice::text() const
{
    return L(QStringLiteral("store.recordsSetAside"), qint64(count), file, keptIn.isEmpty() ? file : keptIn);
}

UnreadRecords::Notice UnreadRecords::notice(const QString &storeFile) const
{
    return {QFileInfo(storeFile).fileName(), size(), m_keptIn};
}

void UnreadRecords::log(const QString &category, const QString &storeFile, const QString &keptIn) const
{
    QString line = QStringLiteral("%1: %2 record(s) set aside, the rest loaded").arg(QFileInfo(storeFile).fileName()).arg(size());
    if (!keptIn.isEmpty())
        line += QStringLiteral("; a copy is in ") + keptIn;
    Log::error(category, line + QStringLiteral(" (") + m_reasons.join(QStringLiteral("; ")) + u')');
}

} // namespace tavrix
