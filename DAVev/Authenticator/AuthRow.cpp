#include "DAVev/Authenticator/AuthRow.h"

#include "DAVev/Authenticator/Engine/OTPGenerator.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/BrandTile.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace tavrix {

namespace {

constexpr double codeWidth = 132;

QFont codeFont()
{
    QFont font = PanelText::monospace(19, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QString firstCharacter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : text.size());
}

void paintRowNames(QPainter &painter, const QRectF &names, const OTPAccount &otp)
{
    const QFont titleFont = PanelText::font(12.5, QFont::Medium);
    const QFont subtitleFont = PanelText::font(10.5, QFont::Normal);
    const std::optional<QString> sub = AuthRow::subtitle(otp);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double subHeight = sub ? QFontMetricsF(subtitleFont).height() + 1 : 0;
    const double top = names.center().y() - (titleHeight + subHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(PanelInk::primary());
    painter.drawText(QRectF(names.left(), top, names.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(AuthRow::title(otp), Qt::ElideRight, names.width()));
    if (sub) {
        painter.setFont(subtitleFont);
        painter.setPen(PanelInk::white(0.4));
        painter.drawText(QRectF(names.left(), top + titleHeight + 1, names.width(), subHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(subtitleFont).elidedText(*sub, Qt::ElideRight, names.width()));
    }
}

// The code, or "—" for a damaged record, crossfading from the code it replaces.
void paintRowCode(QPainter &painter, const QRectF &text, const AuthRow::Face &face, const AuthRow::Look &look)
{
    painter.save();
    painter.setFont(codeFont());
    if (face.code.isEmpty()) {
        painter.setPen(PanelInk::white(0.4));
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("—"));
        painter.restore();
        return;
    }
    painter.setPen(AuthRow::runsOut(face) ? PanelInk::festival() : PanelInk::primary());
    if (look.fade < 1 && !look.fadingCode.isEmpty()) {
        painter.setOpacity(1 - look.fade);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, AuthRow::grouped(look.fadingCode));
    }
    painter.setOpacity(look.fade);
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, AuthRow::grouped(face.code));
    painter.restore();
}

} // namespace

AuthRow::Face AuthRow::face(const OTPAccount &account, double tick)
{
    if (account.type == OTPType::hotp)
        return {OTPGenerator::hotp(account).value, std::nullopt, 0};
    if (account.period < 1)
        return {};
    const TOTPState state = OTPGenerator::totp(account, QDateTime::fromMSecsSinceEpoch(qint64(std::floor(tick * 1000)), Qt::UTC));
    return {state.code, state.secondsRemaining, state.progress};
}

QString AuthRow::grouped(const QString &code)
{
    if (code.size() < 6)
        return code;
    const qsizetype half = code.size() / 2;
    return code.left(half) + QLatin1Char(' ') + code.mid(half);
}

QString AuthRow::title(const OTPAccount &account)
{
    return present(account.issuer) ? *account.issuer : account.accountName;
}

std::optional<QString> AuthRow::subtitle(const OTPAccount &account)
{
    if (!present(account.issuer) || account.accountName.isEmpty())
        return std::nullopt;
    return account.accountName;
}

QString AuthRow::initial(const OTPAccount &account)
{
    const QString text = title(account);
    return text.isEmpty() ? QStringLiteral("?") : firstCharacter(text).toUpper();
}

std::optional<QString> AuthRow::tileName(const OTPAccount &account)
{
    return present(account.issuer) ? account.issuer : std::nullopt;
}

QRectF AuthRow::ringRect(const QRectF &row)
{
    return {row.right() - padding - ringSide, row.center().y() - ringSide / 2, ringSide, ringSide};
}

QRectF AuthRow::codeRect(const QRectF &row)
{
    const double right = ringRect(row).left() - gap;
    return {right - codeWidth, row.top() + 1, codeWidth, row.height() - 2};
}

void AuthRow::paintRing(QPainter &painter, const QRectF &ring, double progress, qint64 seconds)
{
    const QColor colour = seconds > runningOut ? PanelInk::accent() : PanelInk::festival();
    const QRectF circle = ring.adjusted(ringLine / 2, ringLine / 2, -ringLine / 2, -ringLine / 2);
    // In bands: a ring's antialiased edges are some hundred spans, which Qt's painter would hand
    // to its thread pool at every step of the arc.
    PanelShape::paintInBands(painter, ring, [&] {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(PanelInk::white(0.14), ringLine, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(circle);
        // From twelve o'clock, clockwise; a dot remains at a window's first instant.
        const double sweep = std::max(progress, 0.001) * 360;
        QPainterPath arc;
        arc.arcMoveTo(circle, 90);
        arc.arcTo(circle, 90, -sweep);
        painter.setPen(QPen(colour, ringLine, Qt::SolidLine, Qt::RoundCap));
        if (sweep < 1)
            painter.drawPoint(QPointF(circle.center().x(), circle.top()));
        else
            painter.drawPath(arc);
        painter.restore();
    });
}

void AuthRow::paint(QPainter &painter, const QRectF &row, const VaultAccount &account, const Face &face, const Look &look)
{
    const OTPAccount &otp = account.otp;
    const auto needed = [&look](const QRectF &part) { return !look.exposed || look.exposed->intersects(part); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    PanelShape::paintSurface(painter, row, radius, look.hovering ? PanelInk::surfaceHover() : PanelInk::surface(), PanelInk::hairline());

    const QRectF tile(row.left() + padding, row.center().y() - tileSide / 2, tileSide, tileSide);
    if (needed(tile))
        BrandTile::paint(painter, tile, tileName(otp), initial(otp));

    const QRectF code = codeRect(row);
    const double namesLeft = tile.right() + gap;
    const QRectF names(namesLeft, row.top() + 8, code.left() - 6 - namesLeft, row.height() - 16);
    if (needed(names))
        paintRowNames(painter, names, otp);

    if (look.copied) {
        const QFont copiedFont = PanelText::font(12.5, QFont::Medium);
        const QString text = L("auth.copied");
        const double textWidth = QFontMetricsF(copiedFont).horizontalAdvance(text);
        const double right = row.right() - padding;
        const QRectF mark(right - textWidth - 5 - 13, row.center().y() - 6.5, 13, 13);
        painter.drawImage(mark, SymbolIcon::render(QStringLiteral("checkmark"), 13, copiedGreen(), painter.device()->devicePixelRatioF()));
        painter.setFont(copiedFont);
        painter.setPen(copiedGreen());
        painter.drawText(QRectF(mark.right() + 5, row.top(), textWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.restore();
        return;
    }

    const QRectF text = face.seconds ? code : code.translated(ringSide + gap, 0);
    // In bands, as the ring: a code's glyphs drawn at an opacity (crossfading) are blended span
    // by span.
    if (needed(text))
        PanelShape::paintInBands(painter, text, [&] { paintRowCode(painter, text, face, look); });
    if (face.seconds && needed(ringRect(row)))
        paintRing(painter, ringRect(row), look.ringProgress, *face.seconds);
    painter.restore();
}

} // namespace tavrix
