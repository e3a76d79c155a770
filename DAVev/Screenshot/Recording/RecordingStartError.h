#pragma once

#include "DAVev/Screenshot/ScreenCaptureError.h"
#include "Platform/Media/MediaError.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace tavrix {

// Why a recording did not start: the picture would be too small, a stop or cancel came first,
// or the capture or the movie writer failed (in their own words).
class RecordingStartError : public std::exception {
public:
    enum class Kind { capture, cancelled, platform };

    static RecordingStartError capture(ScreenCaptureError error)
    {
        return RecordingStartError(Kind::capture, describe(error), error);
    }
    static RecordingStartError cancelled()
    {
        return RecordingStartError(Kind::cancelled, QStringLiteral("the recording was cancelled"), std::nullopt);
    }
    static RecordingStartError platform(const platform::MediaError &error)
    {
        return RecordingStartError(Kind::platform, error.message, std::nullopt);
    }

    Kind kind() const { return m_kind; }
    std::optional<ScreenCaptureError> captureError() const { return m_captureError; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    RecordingStartError(Kind kind, QString description, std::optional<ScreenCaptureError> captureError)
        : m_kind(kind), m_description(std::move(description)), m_utf8(m_description.toUtf8()),
          m_captureError(captureError)
    {
    }

    Kind m_kind;
    QString m_description;
    QByteArray m_utf8;
    std::optional<ScreenCaptureError> m_captureError;
};

} // namespace tavrix
