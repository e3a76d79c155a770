#include "DAVev/Markdown/MarkdownKeptText.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Markdown/MarkdownTextFile.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace tavrix {

using platform::AtomicFile;

namespace {

const QString prefix = QStringLiteral("kept-");
const QString textSuffix = QStringLiteral(".md");
// Beside a document's kept edits: the document's path.
const QString documentSuffix = QStringLiteral(".document");
constexpr int summaryLength = 40;

// The number of "kept-N.md", which orders the texts of a folder.
std::optional<qint64> numberOf(const QString &name)
{
    if (!name.startsWith(prefix) || !name.endsWith(textSuffix))
        return std::nullopt;
    bool ok = false;
    const qint64 number = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - textSuffix.size()).toLongLong(&ok);
    return ok && number > 0 ? std::optional(number) : std::nullopt;
}

QList<qint64> numbersIn(const QString &folder)
{
    QList<qint64> numbers;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        if (const auto number = numberOf(name))
            numbers << *number;
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QString baseOf(const QString &folder, qint64 number)
{
    return folder + u'/' + prefix + QString::number(number);
}

// A new name after the folder's last: what is there already is never written over.
std::optional<QString> keepIn(const QString &folder, const QByteArray &text, const QString &document,
                              MarkdownKeptText::Kept &kept)
{
    if (auto error = AtomicFile::ensureFolder(folder))
        return error;
    const QList<qint64> taken = numbersIn(folder);
    qint64 number = taken.isEmpty() ? 1 : taken.constLast() + 1;
    for (int attempt = 0; attempt < 100; ++attempt, ++number) {
        const QString base = baseOf(folder, number);
        if (!document.isEmpty()) {
            if (auto failure = AtomicFile::writeNew(base + documentSuffix, document.toUtf8(), 0600, AtomicFile::Folders::mustExist)) {
                if (failure->nameTaken)
                    continue;
                return failure->message;
            }
        }
        if (auto failure = AtomicFile::writeNew(base + textSuffix, text, 0600, AtomicFile::Folders::mustExist)) {
            if (!document.isEmpty())
                QFile::remove(base + documentSuffix);
            if (failure->nameTaken)
                continue;
            return failure->message;
        }
        kept = {base + textSuffix, document};
        return std::nullopt;
    }
    return QStringLiteral("No free name for a kept text in ") + folder;
}

} // namespace

QStringList MarkdownKeptText::places()
{
    const QString folder = QStringLiteral("kept-markdown");
    return {
        AppPaths::supportDirectory() + u'/' + folder,
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tavrix/") + folder,
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/tavrix-") + folder,
    };
}

std::optional<MarkdownKeptText::Kept> MarkdownKeptText::keep(const QString &text, const QString &document, QString *error)
{
    const QByteArray bytes = text.toUtf8();
    QStringList refusals;
    for (const QString &place : places()) {
        Kept kept;
        const std::optional<QString> refused = keepIn(place, bytes, document, kept);
        if (!refused)
            return kept;
        refusals << *refused;
    }
    if (error)
        *error = refusals.join(QStringLiteral("; "));
    return std::nullopt;
}

QList<MarkdownKeptText::Kept> MarkdownKeptText::all()
{
    QList<Kept> kept;
    const QString single = AppPaths::keptMarkdownFile();
    if (QFileInfo(single).isFile())
        kept << Kept{single, {}};
    for (const QString &place : places()) {
        for (const qint64 number : numbersIn(place)) {
            const QString base = baseOf(place, number);
            const std::optional<QByteArray> document = MarkdownTextFile::readBytes(base + documentSuffix, nullptr, 64 * 1024);
            kept << Kept{base + textSuffix, document ? QString::fromUtf8(*document) : QString()};
        }
    }
    return kept;
}

std::optional<QString> MarkdownKeptText::text(const Kept &kept)
{
    const std::optional<QByteArray> bytes = MarkdownTextFile::readBytes(kept.file, nullptr, MarkdownTextFile::maxDocumentBytes);
    if (!bytes)
        return std::nullopt;
    std::optional<QString> text = platform::Utf8::strictText(*bytes);
    if (!text || MarkdownTextFile::bound.excess(*text))
        return std::nullopt;
    return text;
}

void MarkdownKeptText::discard(const Kept &kept)
{
    QFile::remove(kept.file);
    if (kept.file.endsWith(textSuffix))
        QFile::remove(kept.file.chopped(textSuffix.size()) + documentSuffix);
}

QString MarkdownKeptText::summary(const QString &text)
{
    QString first = text.trimmed().section(u'\n', 0, 0).trimmed();
    if (first.size() > summaryLength)
        first = first.left(summaryLength) + u'\u2026';
    return QStringLiteral("\u201C%1\u201D (%2 characters)").arg(first).arg(text.size());
}

} // namespace tavrix
