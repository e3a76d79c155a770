#include "DAVev/Settings/ProviderMark.h"

#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

namespace tavrix {

ProviderMark::ProviderMark(CorvathOAuthProviderV3 provider, QWidget *parent) : QWidget(parent), m_provider(provider)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

const std::optional<QImage> &ProviderMark::googleLogo()
{
    static const std::optional<QImage> logo = []() -> std::optional<QImage> {
        QImage image(ModuleBundle::get().resourcePath(QStringLiteral("Icons/google.logo.png")));
        if (image.isNull())
            return std::nullopt;
        return image;
    }();
    return logo;
}

void ProviderMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double ratio = devicePixelRatioF();
    const auto symbol = [&](const QString &name, double size) {
        const QImage image = SymbolIcon::render(name, size, PanelInk::primary(), ratio);
        const double offset = (side - size) / 2;
        painter.drawImage(QRectF(offset, offset, size, size), image);
    };
    switch (m_provider) {
    case CorvathOAuthProviderV3::apple:
        symbol(QStringLiteral("apple.logo"), 15);
        break;
    case CorvathOAuthProviderV3::google:
        if (googleLogo())
            painter.drawImage(QRectF(0, 0, side, side), *googleLogo());
        break;
    case CorvathOAuthProviderV3::github:
        symbol(QStringLiteral("github.mark"), side);
        break;
    }
}

} // namespace tavrix
