#include "Platform/Bookmarks/BookmarkFormats.h"

#include "Platform/Runtime/ToolModule.h"

namespace tavrix::platform {

std::variant<BookmarkFormats *, QString> BookmarkFormats::loaded()
{
    const auto entry = ToolModule::resolve(bookmarksModuleFile, bookmarkFormatsSymbol);
    if (const auto *reason = std::get_if<QString>(&entry))
        return QStringLiteral("The bookmark import could not load its readers (%1). Reinstall Tavrix and try again.").arg(*reason);
    return reinterpret_cast<BookmarkFormatsEntry>(std::get<ToolModule::Symbol>(entry))();
}

} // namespace tavrix::platform
