#include "DAVev/DevTools/ColorToolView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/DevTools/CopyFlash.h"
#include "DAVev/DevTools/Engine/DevColor.h"
#include "DAVev/DevTools/IconButton.h"
#include "DAVev/DevTools/WarningRow.h"
#include "DAVev/Panel/FittedFont.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"
#include "Platform/Capture/ColorSampler.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// The swatch card: the colour with its hex code, or the empty palette while nothing parses.
class HeroCard : public QAbstractButton {
public:
    HeroCard(const std::optional<DevRGBA> &colour, const devtools::CopyFlash &copied, QWidget *parent)
        : QAbstractButton(parent), m_colour(colour), m_copied(copied)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setMinimumHeight(88);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        new PointingCursor(*this);
    }
    QSize sizeHint() const override { return {200, 88}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        if (!m_colour) {
            painter.fillPath(PanelShape::continuousRect(area, 14), PanelInk::white(0.04));
            PanelShape::strokeInside(painter, area, 14, PanelInk::white(0.1));
            const QImage palette = SymbolIcon::render(QStringLiteral("paintpalette"), 24, PanelInk::quaternary(), devicePixelRatioF());
            painter.drawImage(area.center() - QPointF(12, 12), palette);
            return;
        }
        painter.fillPath(PanelShape::continuousRect(area, 14), DevColor::qColor(*m_colour));
        PanelShape::strokeInside(painter, area, 14, PanelInk::white(0.14));
        const QColor ink = DevColor::prefersDarkInk(*m_colour) ? QColor::fromRgbF(0, 0, 0, 0.85f) : QColor(Qt::white);
        const QString hex = DevColor::hexString(*m_colour);
        const QRectF inner = area.adjusted(16, 0, -16, 0);
        painter.setFont(fittedFont(PanelText::monospace(23, QFont::DemiBold), hex, inner.width() - 27, 0.6));
        painter.setPen(ink);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, hex);
        const QString symbol = m_copied.isShowing(hex) ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc");
        QColor symbolInk = ink;
        symbolInk.setAlphaF(ink.alphaF() * 0.7f);
        painter.drawImage(QPointF(inner.right() - 15, area.center().y() - 7.5),
                          SymbolIcon::render(symbol, 15, symbolInk, devicePixelRatioF()));
    }

private:
    const std::optional<DevRGBA> &m_colour;
    const devtools::CopyFlash &m_copied;
};

// One notation of the colour; a click copies its value.
class NotationRow : public QAbstractButton {
public:
    NotationRow(const QString &label, const devtools::CopyFlash &copied, QWidget *parent)
        : QAbstractButton(parent), m_label(label), m_copied(copied)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        new PointingCursor(*this);
    }
    QSize sizeHint() const override { return {200, int(std::ceil(QFontMetricsF(PanelText::monospace(13)).height())) + 22}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), 10), PanelInk::white(0.05));
        const QRectF inner = QRectF(rect()).adjusted(13, 0, -13, 0);
        painter.setFont(PanelText::font(10.5, QFont::DemiBold));
        painter.setPen(PanelInk::tertiary());
        painter.drawText(QRectF(inner.left(), inner.top(), 32, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
        const QRectF value(inner.left() + 44, inner.top(), inner.width() - 44 - 6 - 11.5, inner.height());
        painter.setFont(fittedFont(PanelText::monospace(13), text(), value.width(), 0.7));
        painter.setPen(PanelInk::primary());
        painter.drawText(value, Qt::AlignLeft | Qt::AlignVCenter, text());
        const bool copied = m_copied.isShowing(text());
        const QImage symbol = SymbolIcon::render(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 11.5,
                                                 copied ? ColorToolView::accent() : PanelInk::tertiary(), devicePixelRatioF());
        painter.drawImage(QPointF(inner.right() - 11.5, inner.center().y() - 5.75), symbol);
    }

private:
    QString m_label;
    const devtools::CopyFlash &m_copied;
};

} // namespace

QColor ColorToolView::accent()
{
    return PanelInk::rgb(0.37, 0.79, 0.65);
}

ColorToolView::ColorToolView(DevToolsServices services, QWidget *parent)
    : QWidget(parent), m_services(services), m_copied(new devtools::CopyFlash(services.scheduler, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    m_input = new ToolField(L("devtools.color.placeholder"), {PanelText::monospace(13), 12, 10, 9}, this);
    inputRow->addWidget(m_input, 1);
    m_pick = new devtools::IconButton(QStringLiteral("eyedropper"), L("devtools.color.pick"), [this] { pick(); }, services.scheduler, this);
    inputRow->addWidget(m_pick);
    column->addLayout(inputRow);
    m_pickFailed = new devtools::WarningRow({}, this);
    column->addWidget(m_pickFailed);

    m_card = new HeroCard(m_colour, *m_copied, this);
    connect(m_card, &QAbstractButton::clicked, this, [this] {
        if (m_colour)
            copy(DevColor::hexString(*m_colour));
    });
    column->addWidget(m_card);

    m_rowBox = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rowBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    for (const char *label : {"RGB", "HSL", "HSB"}) {
        auto *row = new NotationRow(QString::fromLatin1(label), *m_copied, m_rowBox);
        connect(row, &QAbstractButton::clicked, this, [this, row] { copy(row->text()); });
        rows->addWidget(row);
        m_rows << row;
    }
    column->addWidget(m_rowBox);
    m_invalid = new devtools::WarningRow({}, this);
    m_invalid->setContentsMargins(0, 2, 0, 0);
    column->addWidget(m_invalid);
    column->addStretch(1);

    connect(m_input, &QLineEdit::textChanged, this, [this] {
        m_pickFailed->setMessage(std::nullopt);
        refresh();
    });
    connect(m_copied, &devtools::CopyFlash::changed, this, [this] {
        m_card->update();
        m_rowBox->update();
        for (QAbstractButton *row : m_rows)
            row->update();
    });
    refresh();
}

void ColorToolView::refresh()
{
    m_colour = DevColor::parse(m_input->text());
    m_card->setEnabled(m_colour.has_value());
    m_card->update();
    m_rowBox->setVisible(m_colour.has_value());
    if (m_colour) {
        m_rows.at(0)->setText(DevColor::rgbString(*m_colour));
        m_rows.at(1)->setText(DevColor::hslString(*m_colour));
        m_rows.at(2)->setText(DevColor::hsbString(*m_colour));
    }
    // Spaces alone are input: only an empty field says nothing.
    m_invalid->setMessage(!m_colour && !m_input->text().isEmpty() ? std::optional(L("devtools.color.invalid")) : std::nullopt);
}

void ColorToolView::copy(const QString &value)
{
    m_services.pasteboard.write({.text = value, .items = {}, .png = {}});
    m_copied->flash(value);
}

void ColorToolView::pick()
{
    m_pickFailed->setMessage(std::nullopt);
    m_services.colorSampler.sample([self = QPointer(this)](const platform::ColorSample &sample) {
        if (!self)
            return;
        if (const auto *colour = std::get_if<QColor>(&sample)) {
            self->m_input->setText(DevColor::hex(*colour));
        } else if (const auto *failure = std::get_if<platform::ColorSampleFailure>(&sample)) {
            Log::error(QStringLiteral("devtools"), QStringLiteral("colour pick failed: ") + failure->message);
            self->m_pickFailed->setMessage(L("devtools.color.pickFailed"));
        }
    });
}

bool ColorToolView::isCopied(const QString &value) const
{
    return m_copied->isShowing(value);
}

std::optional<QString> ColorToolView::invalidLine() const
{
    return m_invalid->message();
}

std::optional<QString> ColorToolView::pickFailedLine() const
{
    return m_pickFailed->message();
}

} // namespace tavrix
