#include "DAVev/Markdown/MarkdownKeptText.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Markdown/MarkdownTextFile.h"
#include "Platform/Files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

namespace tavrix {

// A text kept earlier and not taken back yet stays, ahead of the new one.
std::optional<QString> MarkdownKeptText::keep(const QString &text)
{
    const std::optional<QString> earlier = read();
    const QString kept = earlier ? *earlier + QStringLiteral("\n\n") + text : text;
    return platform::AtomicFile::write(AppPaths::keptMarkdownFile(), kept.toUtf8());
}

bool MarkdownKeptText::exists()
{
    return QFileInfo(AppPaths::keptMarkdownFile()).isFile();
}

std::optional<QString> MarkdownKeptText::read()
{
    const QString path = AppPaths::keptMarkdownFile();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    std::optional<MarkdownTextFile::Contents> contents = MarkdownTextFile::read(path);
    if (!contents) {
        Log::error(QStringLiteral("md"), QStringLiteral("the untitled text kept at the last quit could not be read: ") + path);
        return std::nullopt;
    }
    return std::move(contents->text);
}

void MarkdownKeptText::discard()
{
    QFile::remove(AppPaths::keptMarkdownFile());
}

} // namespace tavrix
