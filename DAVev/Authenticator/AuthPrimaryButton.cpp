#include "DAVev/Authenticator/AuthPrimaryButton.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

constexpr double primaryIconSize = 12;
constexpr double primaryIconGap = 6;

QFont primaryTitleFont()
{
    return PanelText::font(12.5, QFont::DemiBold);
}

} // namespace

AuthPrimaryButton::AuthPrimaryButton(const QString &title, std::optional<QString> icon, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_cursor(std::make_unique<PointingCursor>(*this))
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

AuthPrimaryButton::~AuthPrimaryButton() = default;

QSize AuthPrimaryButton::sizeHint() const
{
    const QFontMetricsF metrics(primaryTitleFont());
    const double icon = m_icon ? primaryIconSize + primaryIconGap : 0;
    return {int(std::ceil(metrics.horizontalAdvance(text()) + icon + 32)), int(std::ceil(metrics.height() + 2 * 9))};
}

void AuthPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.6);
    const QRectF area(rect());
    painter.fillPath(PanelShape::capsule(area), PanelInk::accentGradient(area));
    const QFont font = primaryTitleFont();
    const double titleWidth = QFontMetricsF(font).horizontalAdvance(text());
    const double width = titleWidth + (m_icon ? primaryIconSize + primaryIconGap : 0);
    double x = area.center().x() - width / 2;
    if (m_icon) {
        painter.drawImage(QRectF(x, area.center().y() - primaryIconSize / 2, primaryIconSize, primaryIconSize),
                          SymbolIcon::render(*m_icon, primaryIconSize, Qt::white, painter.device()->devicePixelRatioF()));
        x += primaryIconSize + primaryIconGap;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, area.top(), titleWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace tavrix
