#include "DAVev/Permissions/PermissionGateView.h"
#include "DAVev/Panel/LayoutReset.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Permissions/PermissionGateModel.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

constexpr double symbolSize = 40;
constexpr int bodyPadding = 22;

// A full-width button of the card: a label on an optional gradient plate.
class GateButton : public QAbstractButton {
public:
    struct Look {
        QFont font;
        QColor colour;
        bool plate;
        QMargins padding;
    };

    GateButton(const QString &text, Look look) : m_look(std::move(look))
    {
        setText(text);
        setFont(m_look.font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        new PointingCursor(*this);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + m_look.padding.left() + m_look.padding.right(),
                int(std::ceil(metrics.height())) + m_look.padding.top() + m_look.padding.bottom()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_look.plate)
            painter.fillPath(PanelShape::continuousRect(rect(), 12), PanelInk::accentGradient(rect()));
        painter.setPen(m_look.colour);
        painter.drawText(rect().marginsRemoved(m_look.padding), Qt::AlignCenter, text());
    }

private:
    Look m_look;
};

// The numbered circle of a step and, below it on every step but the last, the line that
// leads to the next one.
class StepMarker : public QWidget {
public:
    StepMarker(int number, bool leadsOn) : m_number(number), m_leadsOn(leadsOn)
    {
        setFixedWidth(24);
        setMinimumHeight(24);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, 24, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PanelInk::accentGradient(circle));
        painter.drawEllipse(circle);
        painter.setPen(Qt::white);
        painter.setFont(PanelText::font(12, QFont::Bold));
        painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
        if (m_leadsOn && height() > 24)
            painter.fillRect(QRectF(11, 24, 2, height() - 24), PanelInk::white(0.12));
    }

private:
    int m_number;
    bool m_leadsOn;
};

bool hasRings(AppPermission permission)
{
    return permission == AppPermission::location || permission == AppPermission::microphone
        || permission == AppPermission::camera;
}

// Wrapped, centred lines at their full height, `extraLineSpacing` apart beyond the font's own.
PanelLabel *centredText(const QString &text, const QFont &font, const QColor &colour, double extraLineSpacing = 0)
{
    auto *label = new PanelLabel(text, font, colour);
    if (extraLineSpacing > 0) {
        const double line = QFontMetricsF(font).lineSpacing() + extraLineSpacing;
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>").arg(line).arg(text.toHtmlEscaped()));
    }
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

QWidget *steps(const QStringList &keys)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 18, 24, 0);
    layout->setSpacing(0);
    for (int i = 0; i < keys.size(); ++i) {
        const bool last = i == keys.size() - 1;
        auto *row = new QHBoxLayout;
        row->setSpacing(13);
        row->setContentsMargins(0, 0, 0, last ? 0 : 16);
        row->addWidget(new StepMarker(i + 1, !last));
        auto *text = new PanelLabel(L10n::string(keys.at(i)), PanelText::font(13.5, QFont::Normal), PanelInk::secondary());
        text->setWordWrap(true);
        text->setMinimumHeight(24);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(text, 1, Qt::AlignTop);
        layout->addLayout(row);
    }
    return column;
}

} // namespace

PermissionGateView::PermissionGateView(PermissionGateModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(cardWidth, cardHeight);
    connect(&model, &PermissionGateModel::permissionChanged, this, &PermissionGateView::rebuild);
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, &PermissionGateView::rebuild);
    rebuild();
}

QString PermissionGateView::symbol(AppPermission permission)
{
    switch (permission) {
    case AppPermission::location:
        return QStringLiteral("location.fill");
    case AppPermission::microphone:
        return QStringLiteral("mic.fill");
    case AppPermission::camera:
        return QStringLiteral("camera.fill");
    case AppPermission::accessibility:
        return QStringLiteral("accessibility");
    case AppPermission::screenRecording:
        return QStringLiteral("rectangle.inset.filled.badge.record");
    case AppPermission::fullDiskAccess:
        return QStringLiteral("externaldrive.fill");
    }
    return {};
}

QString PermissionGateView::primaryKey(AppPermission permission)
{
    return AppPermissions::isSettingsOnly(permission) ? QStringLiteral("perm.openSettings")
                                                      : QStringLiteral("perm.") + AppPermissions::rawValue(permission) + QStringLiteral(".cta");
}

QString PermissionGateView::secondaryKey(AppPermission permission)
{
    return AppPermissions::isSettingsOnly(permission) ? QStringLiteral("perm.later.settings") : QStringLiteral("perm.later");
}

void PermissionGateView::rebuild()
{
    delete layout();
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        LayoutReset::discardLater(*child);
    const AppPermission permission = m_model.permission();

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(bodyPadding, headerHeight, bodyPadding, bodyPadding);

    auto *title = centredText(L10n::string(AppPermissions::titleKey(permission)), PanelText::font(19, QFont::DemiBold), Qt::white);
    title->setObjectName(QStringLiteral("title"));
    title->setContentsMargins(0, 18, 0, 0);
    column->addWidget(title);

    auto *body = centredText(L10n::string(AppPermissions::bodyKey(permission)), PanelText::font(13.5, QFont::Normal),
                             PanelInk::secondary(), 2);
    body->setObjectName(QStringLiteral("body"));
    body->setContentsMargins(26, 8, 26, 0);
    column->addWidget(body);

    const QStringList stepKeys = AppPermissions::stepKeys(permission);
    if (!stepKeys.isEmpty())
        column->addWidget(steps(stepKeys));

    column->addSpacing(18);
    column->addStretch(1);

    auto *primary = new GateButton(L10n::string(primaryKey(permission)), {PanelText::font(14, QFont::DemiBold), Qt::white, true, QMargins(0, 12, 0, 12)});
    connect(primary, &QAbstractButton::clicked, this, [this] { m_model.primary(); });
    column->addWidget(primary);
    m_primary = primary;

    auto *secondary = new GateButton(L10n::string(secondaryKey(permission)), {PanelText::font(13, QFont::Normal), PanelInk::tertiary(), false, QMargins(0, 10, 0, 0)});
    connect(secondary, &QAbstractButton::clicked, this, [this] { m_model.dismiss(); });
    column->addWidget(secondary);
    m_secondary = secondary;
    update();
}

void PermissionGateView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPermission permission = m_model.permission();
    const QRectF header(0, 0, cardWidth, headerHeight);
    // The header is clipped by the card's rounded top corners.
    painter.setClipPath(PanelShape::continuousRect(rect(), cornerRadius).intersected([&] {
        QPainterPath area;
        area.addRect(header);
        return area;
    }()));

    const auto colours = AppPermissions::gradient(permission);
    QLinearGradient fill(header.topLeft(), header.bottomRight());
    fill.setColorAt(0, colours[0]);
    fill.setColorAt(1, colours[1]);
    painter.fillRect(header, fill);

    QRadialGradient glow(QPointF(header.center().x(), header.bottom()), 150);
    glow.setColorAt(4.0 / 150, PanelInk::white(0.22));
    glow.setColorAt(0, PanelInk::white(0.22));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(header, glow);

    if (hasRings(permission)) {
        painter.setPen(QPen(PanelInk::white(0.22), 1.4));
        painter.setBrush(Qt::NoBrush);
        for (const double diameter : {72.0, 112.0, 156.0}) {
            const double inset = 0.7;
            const double side = diameter - 2 * inset;
            painter.drawEllipse(QRectF(header.center().x() - side / 2, header.center().y() - side / 2, side, side));
        }
    }

    QFont mark = PanelText::font(11, QFont::ExtraBold);
    mark.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    painter.setFont(mark);
    painter.setPen(PanelInk::white(0.85));
    painter.drawText(header.adjusted(14, 14, -14, -14), Qt::AlignTop | Qt::AlignRight, QStringLiteral("TAVRIX"));

    const QImage icon = SymbolIcon::render(symbol(permission), symbolSize, Qt::white, devicePixelRatioF());
    painter.drawImage(QPointF(header.center().x() - symbolSize / 2, header.center().y() - symbolSize / 2), icon);
}

} // namespace tavrix
