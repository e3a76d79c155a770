#include "DAVev/Markdown/MarkdownAttachments.h"

#include "DAVev/Core/IcuRegex.h"
#include "DAVev/Markdown/MarkdownTextFile.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/Utf8.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace tavrix {

namespace {

using platform::AtomicFile;

const QString attachmentsName = QStringLiteral("attachments");

// "attachments/" and the run after it up to white space, ")", "]", a quote or ">".
const IcuRegex &referenceRE()
{
    static const IcuRegex pattern(QStringLiteral("attachments/([^\\s)\\]\"'>]+)"));
    return pattern;
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Nothing when a "%" is not followed by two hex digits or the bytes are not UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    QByteArray bytes;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype escape = text.indexOf(u'%', i);
        bytes.append(text.mid(i, (escape < 0 ? text.size() : escape) - i).toUtf8());
        if (escape < 0)
            break;
        const int high = escape + 2 < text.size() ? hexValue(text.at(escape + 1)) : -1;
        const int low = high >= 0 ? hexValue(text.at(escape + 2)) : -1;
        if (low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i = escape + 3;
    }
    return platform::Utf8::strictText(bytes);
}

bool isOneFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(QChar(0));
}

bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The attachments folder itself, never the folders above it: a document folder that has gone
// away is not made again.
std::optional<QString> makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

void copyInto(const QString &source, const QString &root, const QString &destination)
{
    const QString resolved = QFileInfo(source).canonicalFilePath();
    if (resolved.isEmpty() || !resolved.startsWith(root + u'/') || !MarkdownTextFile::modeOf(resolved) || exists(destination))
        return;
    if (const auto bytes = MarkdownTextFile::readBytes(resolved))
        AtomicFile::writeNew(destination, *bytes, 0600, AtomicFile::Folders::mustExist);
}

} // namespace

QString MarkdownAttachments::folder(const QString &documentFolder)
{
    return documentFolder + u'/' + attachmentsName;
}

QString MarkdownAttachments::stamp(double secondsSince1970)
{
    const auto milliseconds = static_cast<qint64>(std::floor(secondsSince1970 * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

QString MarkdownAttachments::reference(const QString &name)
{
    return QStringLiteral("![](attachments/") + name + u')';
}

std::optional<QString> MarkdownAttachments::store(const QString &attachmentsFolder, double secondsSince1970, const QString &ext,
                                                  const QByteArray &bytes, QString *error)
{
    if (auto failure = makeFolder(attachmentsFolder)) {
        *error = *failure;
        return std::nullopt;
    }
    const QString base = QStringLiteral("img-") + stamp(secondsSince1970);
    for (qint64 number = 0;; ++number) {
        const QString name = base + (number ? u'-' + QString::number(number) : QString()) + u'.' + ext;
        const auto failure = AtomicFile::writeNew(attachmentsFolder + u'/' + name, bytes, 0600, AtomicFile::Folders::mustExist);
        if (!failure)
            return name;
        if (!failure->nameTaken) {
            *error = failure->message;
            return std::nullopt;
        }
    }
}

QStringList MarkdownAttachments::referencedNames(const QString &text)
{
    std::set<QString> names;
    for (const IcuRegex::Match &match : referenceRE().allMatches(text)) {
        const QString raw = match.captured(text, 1);
        const QString name = percentDecoded(raw).value_or(raw);
        if (isOneFileName(name))
            names.insert(name);
    }
    return QStringList(names.begin(), names.end());
}

void MarkdownAttachments::migrate(const QString &oldDocumentFolder, const QString &newDocumentFolder, const QString &text)
{
    if (oldDocumentFolder.isEmpty() || QDir::cleanPath(oldDocumentFolder) == QDir::cleanPath(newDocumentFolder))
        return;
    const QString oldFolder = folder(oldDocumentFolder);
    const QString root = QFileInfo(oldFolder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return;
    const QStringList names = referencedNames(text);
    if (names.isEmpty())
        return;
    const QString newFolder = folder(newDocumentFolder);
    makeFolder(newFolder);
    for (const QString &name : names)
        copyInto(oldFolder + u'/' + name, root, newFolder + u'/' + name);
}

} // namespace tavrix
