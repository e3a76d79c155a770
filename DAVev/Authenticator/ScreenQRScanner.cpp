#include "DAVev/Authenticator/ScreenQRScanner.h"

#include "DAVev/Core/QRCodec.h"
#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/CancellationToken.h"
#include "Platform/Runtime/SerialQueue.h"

namespace tavrix {

QCoro::Task<ScreenQRScanner::Result> ScreenQRScanner::scan(Services services,
                                                           std::shared_ptr<const platform::CancellationToken> cancellation)
{
    if (cancellation->isCancelled())
        co_return Result{};
    if (std::optional<QString> problem = QRCodec::unavailable())
        co_return Result{.payloads = {}, .anyScreenRead = false, .problem = std::move(*problem)};
    const QList<platform::Screens::Screen> screens = services.screens.screens();
    if (cancellation->isCancelled())
        co_return Result{};
    Result result;
    QStringList collected;
    for (const platform::Screens::Screen &screen : screens) {
        if (cancellation->isCancelled())
            co_return Result{};
        platform::ScreenGrab grab = co_await services.grabber.grab(screen.frame);
        if (cancellation->isCancelled())
            co_return Result{};
        if (!std::holds_alternative<QImage>(grab))
            continue;
        result.anyScreenRead = true;
        // Named, not built inside the co_await: this compiler destroys such temporaries twice.
        std::function<QStringList()> detect = [image = std::move(std::get<QImage>(grab))]() mutable {
            const QStringList texts = QRCodec::decodeAll(image);
            image = QImage();
            return texts;
        };
        const QStringList texts = co_await services.detector.result<QStringList>(std::move(detect));
        collected << texts;
    }
    result.payloads = otpPayloads(collected);
    co_return result;
}

QStringList ScreenQRScanner::otpPayloads(const QStringList &texts)
{
    QStringList kept;
    for (const QString &text : texts)
        if (text.startsWith(QLatin1String("otpauth"), Qt::CaseInsensitive) && !kept.contains(text))
            kept << text;
    return kept;
}

} // namespace tavrix
