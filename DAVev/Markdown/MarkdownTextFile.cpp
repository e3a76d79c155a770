#include "DAVev/Markdown/MarkdownTextFile.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace {

using platform::TextCodec;

// Tried in order when neither a mark nor strict UTF-8 reads the file.
const std::array<const char *, 4> fallbackEncodings{"UTF-8", "gb18030", "windows-1252", "macintosh"};

// Links may point at links; the kernel gives up after 40 as well.
constexpr int maxLinks = 40;

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

using LineBreak = MarkdownTextFile::LineBreak;

// Every break of the text in order, with the hash of the line before each (and of the last line).
MarkdownTextFile::MixedBreaks breaksOf(const QString &text)
{
    MarkdownTextFile::MixedBreaks found;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        found.lineHashes << qHash(QStringView(text).sliced(lineStart, i - lineStart));
        const bool crlf = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        found.breaks << (c == u'\n' ? LineBreak::lf : crlf ? LineBreak::crlf : LineBreak::cr);
        i += crlf ? 1 : 0;
        lineStart = i + 1;
    }
    found.lineHashes << qHash(QStringView(text).sliced(lineStart));
    return found;
}

MarkdownTextFile::Contents withLineFeeds(QString text, MarkdownTextFile::Form form, bool decodedViaFallback)
{
    if (!text.contains(u'\r'))
        return {text, form, decodedViaFallback};
    MarkdownTextFile::MixedBreaks breaks = breaksOf(text);
    form.lineBreak = breaks.breaks.isEmpty() ? LineBreak::lf : breaks.breaks.front();
    if (std::any_of(breaks.breaks.cbegin(), breaks.breaks.cend(), [&](LineBreak b) { return b != form.lineBreak; }))
        form.mixed = std::move(breaks);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return {text, form, decodedViaFallback};
}

// Qt's decoder takes the same bytes as ICU's strict one (no overlong forms, no encoded surrogates,
// nothing past U+10FFFF) in a fraction of its time, which a document at the size bound feels.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<MarkdownTextFile::Contents> decode(const QByteArray &bytes)
{
    if (const auto mark = TextCodec::detectByteOrderMark(bytes)) {
        if (auto text = TextCodec::decode(QByteArrayView(bytes).sliced(mark->length), mark->encoding))
            return withLineFeeds(*text, {mark->encoding, true}, false);
    } else if (auto text = strictUtf8(bytes)) {
        return withLineFeeds(*text, {}, false);
    }
    for (const char *encoding : fallbackEncodings) {
        if (auto text = TextCodec::decode(bytes, QString::fromLatin1(encoding)))
            return withLineFeeds(*text, {QString::fromLatin1(encoding), false}, true);
    }
    return std::nullopt;
}

QString lineBreakText(MarkdownTextFile::LineBreak lineBreak)
{
    switch (lineBreak) {
    case MarkdownTextFile::LineBreak::crlf: return QStringLiteral("\r\n");
    case MarkdownTextFile::LineBreak::cr: return QStringLiteral("\r");
    case MarkdownTextFile::LineBreak::lf: break;
    }
    return QStringLiteral("\n");
}

// The lines that match the file's from its start, and then from its end, keep the break they
// had there; the lines in between, the edited ones, take `fresh`.
QString withOriginalBreaks(const QString &text, const MarkdownTextFile::MixedBreaks &original, LineBreak fresh)
{
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    const qsizetype count = std::min(lines.size(), original.lineHashes.size());
    qsizetype head = 0;
    while (head < count && qHash(lines.at(head)) == original.lineHashes.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < count - head && qHash(lines.at(lines.size() - 1 - tail)) == original.lineHashes.at(original.lineHashes.size() - 1 - tail))
        ++tail;
    QString out;
    out.reserve(text.size() + lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines.at(i);
        if (i + 1 == lines.size())
            break;
        // The break after line i stays when the line before it is unedited from the start, or
        // the line after it from the end.
        const qsizetype fromEnd = lines.size() - 1 - (i + 1);
        const qsizetype breaks = original.breaks.size();
        const LineBreak kept = i < std::min(head, breaks) ? original.breaks.at(i)
            : fromEnd < std::min(tail, breaks)          ? original.breaks.at(breaks - 1 - fromEnd)
                                                        : fresh;
        out += lineBreakText(kept);
    }
    return out;
}

} // namespace

std::optional<MarkdownTextFile::Contents> MarkdownTextFile::read(const QString &path, Refusal *refusal)
{
    const auto refuse = [refusal](Refusal why) -> std::optional<Contents> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > maxDocumentBytes)
        return refuse(Refusal::tooLarge);
    const std::optional<QByteArray> bytes = readBytes(path, nullptr, maxDocumentBytes);
    std::optional<Contents> contents = bytes ? decode(*bytes) : std::nullopt;
    if (!contents)
        return refuse(Refusal::unreadable);
    if (bound.excess(contents->text))
        return refuse(Refusal::lineTooLong);
    contents->bytes = *bytes;
    return contents;
}

std::optional<QByteArray> MarkdownTextFile::readBytes(const QString &path, QString *error, qint64 maxBytes)
{
    const auto fail = [&](const QString &reason) -> std::optional<QByteArray> {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return std::nullopt;
    };
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(systemReason());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return fail(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    }
    QByteArray bytes;
    bytes.reserve(info.st_size); // growing by copies held up the opening of a long document
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const QString reason = systemReason();
            ::close(fd);
            return fail(reason);
        }
        if (got == 0)
            break;
        if (bytes.size() + got > maxBytes) {
            ::close(fd);
            return fail(QStringLiteral("larger than %1 bytes").arg(maxBytes));
        }
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

std::optional<QByteArray> MarkdownTextFile::encode(const QString &text, const Form &form)
{
    QString withBreaks = form.mixed ? withOriginalBreaks(text, *form.mixed, form.lineBreak) : text;
    if (!form.mixed && form.lineBreak != LineBreak::lf)
        withBreaks.replace(u'\n', lineBreakText(form.lineBreak));
    std::optional<QByteArray> bytes;
    if (form.encoding == QLatin1String("UTF-8"))
        bytes = withBreaks.toUtf8(); // holds every character; a lone surrogate, which no file can, becomes U+FFFD
    else
        bytes = TextCodec::encode(withBreaks, form.encoding);
    if (bytes && form.byteOrderMark)
        bytes->prepend(TextCodec::byteOrderMark(form.encoding));
    return bytes;
}

std::optional<QString> MarkdownTextFile::replace(const QString &path, const QByteArray &bytes)
{
    QString error;
    const QString target = resolvedTarget(path, &error);
    if (target.isEmpty())
        return error;
    return platform::AtomicFile::write(target, bytes, modeOf(target).value_or(0600), platform::AtomicFile::Folders::mustExist);
}

QString MarkdownTextFile::resolvedTarget(const QString &path, QString *error)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int step = 0; step <= maxLinks; ++step) {
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            // The folder's own links are resolved by the system, not by spelling: "link/.." is
            // not the folder that holds "link".
            const qsizetype slash = current.lastIndexOf(u'/');
            const QString folder = QFileInfo(current.left(std::max<qsizetype>(slash, 1))).canonicalFilePath();
            if (folder.isEmpty()) {
                if (error)
                    *error = current.left(slash) + QStringLiteral(": the folder does not exist");
                return {};
            }
            return (folder == QLatin1String("/") ? QString() : folder) + current.mid(slash);
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(current).constData(), link, sizeof link - 1);
        if (length < 0) {
            if (error)
                *error = current + QStringLiteral(": ") + systemReason();
            return {};
        }
        const QString next = QFile::decodeName(QByteArray(link, length));
        current = next.startsWith(u'/') ? next : current.left(current.lastIndexOf(u'/') + 1) + next;
    }
    if (error)
        *error = path + QStringLiteral(": too many levels of symbolic links");
    return {};
}

std::optional<int> MarkdownTextFile::modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return int(info.st_mode & 07777);
}

} // namespace tavrix
