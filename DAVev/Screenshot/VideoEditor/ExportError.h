#pragma once

#include <QString>

namespace tavrix {

// Why an export failed when the media libraries gave no reason of their own.
enum class ExportError { noSession, trackWriteFailed };

QString descriptionKey(ExportError error);
// The user's language's text of the key.
QString description(ExportError error);

// The failure to build the per-frame composition, in fixed English.
struct CompositionError {
    static constexpr const char *domain = "me.melnor.tavrix.video";
    static constexpr int code = 1;
    static QString description() { return QStringLiteral("Video composition could not be created."); }
};

} // namespace tavrix
