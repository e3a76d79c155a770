#include "DAVev/Authenticator/SecretRevealView.h"

#include "DAVev/Authenticator/AuthRow.h"
#include "DAVev/Authenticator/AuthSecretLine.h"
#include "DAVev/Authenticator/AuthSheetHeader.h"
#include "DAVev/Authenticator/Engine/Base32.h"
#include "DAVev/Authenticator/Engine/OTPAuthURI.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/QRCodec.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// The 184 × 184 plate: the code on white while revealed, the lock on a dim plate otherwise.
class RevealQRBlock : public QWidget {
public:
    RevealQRBlock() { setFixedSize(int(SecretRevealView::qrSide) + 8, int(SecretRevealView::qrSide) + 8); }
    void show(std::optional<QImage> picture)
    {
        m_picture = std::move(picture);
        update();
    }
    const std::optional<QImage> &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), 10), m_picture ? QColor(Qt::white) : PanelInk::white(0.06));
        const QRectF frame = QRectF(rect()).adjusted(4, 4, -4, -4);
        if (m_picture) {
            // Hard module edges: no smoothing when the code is scaled into the frame.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const QSizeF fitted = QSizeF(m_picture->size()).scaled(frame.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *m_picture);
            return;
        }
        const QRectF lock(frame.center() - QPointF(19, 19), QSizeF(38, 38));
        painter.drawImage(lock, SymbolIcon::render(QStringLiteral("lock.shield.fill"), 38, PanelInk::white(0.48), devicePixelRatioF()));
    }

private:
    std::optional<QImage> m_picture;
};

// The secret's box: white at 6 % with rounded corners.
class RevealSecretBox : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), 10), PanelInk::white(0.06));
    }
};

PaintedButton *accentTextButton(const QString &text, const QString &symbol, std::function<void()> action)
{
    const QFont font = PanelText::font(11.5, QFont::Medium);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const double iconWidth = symbol.isEmpty() ? 0 : 16;
    auto *button = new PaintedButton(
        QSize(int(std::ceil(textWidth + iconWidth)) + 2, 20),
        [font, symbol, iconWidth](QPainter &painter, const QRectF &area, const QString &label) {
            QAbstractButton *self = dynamic_cast<QAbstractButton *>(painter.device());
            painter.setOpacity(self && !self->isEnabled() ? 0.35 : 1);
            if (!symbol.isEmpty())
                painter.drawImage(QRectF(area.left(), area.center().y() - 6, 12, 12),
                                  SymbolIcon::render(symbol, 12, PanelInk::accent(), painter.device()->devicePixelRatioF()));
            painter.setFont(font);
            painter.setPen(PanelInk::accent());
            painter.drawText(area.adjusted(iconWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
        },
        std::move(action));
    button->setLabel(text, textWidth + iconWidth + 2);
    button->setText(text);
    return button;
}

} // namespace

SecretRevealView::SecretRevealView(VaultAccount account, platform::Scheduler &, std::function<void()> onClose,
                                   std::function<void(const QString &)> onCopySecret, QWidget *parent)
    : QWidget(parent), m_account(std::move(account)), m_onCopySecret(std::move(onCopySecret))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AuthSheetHeader(L("auth.reveal.title"), std::move(onClose)));

    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    auto *name = new PanelLabel(AuthRow::title(m_account.otp), PanelText::font(13, QFont::DemiBold), PanelInk::primary());
    name->setAlignment(Qt::AlignHCenter);
    stack->addWidget(name);
    m_qr = new RevealQRBlock;
    m_qr->setAccessibleName(L("auth.reveal.show"));
    stack->addWidget(m_qr, 0, Qt::AlignHCenter);

    auto *warning = new QWidget;
    auto *warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(5);
    const QColor orange(255, 149, 0);
    warningRow->addWidget(SymbolBadge::plain(QStringLiteral("exclamationmark.shield"), 11, orange), 0, Qt::AlignTop);
    auto *warningText = new PanelLabel(L("auth.reveal.warning"), PanelText::font(11, QFont::Normal), orange);
    warningText->setWordWrap(true);
    warningText->setAlignment(Qt::AlignHCenter);
    warningRow->addWidget(warningText, 1);
    stack->addWidget(warning);

    auto *box = new RevealSecretBox;
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 12, 12, 12);
    boxColumn->setSpacing(6);
    auto *caption = new PanelLabel(L("auth.reveal.secret"), PanelText::font(10.5, QFont::Medium), PanelInk::white(0.5));
    caption->setAlignment(Qt::AlignHCenter);
    boxColumn->addWidget(caption);
    m_secret = new AuthSecretLine(PanelText::monospace(13, QFont::Medium), Qt::AlignCenter);
    boxColumn->addWidget(m_secret);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_reveal = accentTextButton(L("auth.reveal.show"), {}, [this] { setRevealed(!m_revealed); });
    m_reveal->setObjectName(QStringLiteral("reveal"));
    m_copy = accentTextButton(L("auth.reveal.copySecret"), QStringLiteral("doc.on.doc"), [this] {
        if (m_revealed)
            m_onCopySecret(secretText(m_account.otp));
    });
    m_copy->setObjectName(QStringLiteral("copySecret"));
    buttons->addWidget(m_reveal);
    buttons->addWidget(m_copy);
    buttons->addStretch(1);
    boxColumn->addLayout(buttons);
    stack->addWidget(box);
    stack->addStretch(1);
    scroller->setWidget(body);
    // The scroll area fills what it holds; here the glass shows through.
    body->setAutoFillBackground(false);
    column->addWidget(scroller, 1);
    refresh();
}

QString SecretRevealView::grouped(const QString &text)
{
    QStringList groups;
    for (qsizetype at = 0; at < text.size(); at += 4)
        groups << text.mid(at, 4);
    return groups.join(QLatin1Char(' '));
}

QString SecretRevealView::secretText(const OTPAccount &account)
{
    return Base32::encode(account.secret, false);
}

std::optional<QImage> SecretRevealView::qrImage(const QString &text)
{
    // A module of white around the code keeps the plate's rounded corners off its finder patterns.
    return QRCodec::generate(text, qrModule, 1);
}

QImage SecretRevealView::qrPicture() const
{
    const auto &picture = static_cast<RevealQRBlock *>(m_qr)->picture();
    return picture ? *picture : QImage();
}

void SecretRevealView::setRevealed(bool revealed)
{
    m_revealed = revealed;
    refresh();
}

void SecretRevealView::refresh()
{
    auto *block = static_cast<RevealQRBlock *>(m_qr);
    block->show(m_revealed ? qrImage(OTPAuthURI::serialize(m_account.otp, false)) : std::nullopt);
    m_secret->setText(m_revealed ? grouped(secretText(m_account.otp)) : mask);
    m_secret->deselect();
    static_cast<PaintedButton *>(m_reveal)->setLabel(m_revealed ? L("auth.reveal.hide") : L("auth.reveal.show"),
                                                     QFontMetricsF(PanelText::font(11.5, QFont::Medium))
                                                             .horizontalAdvance(m_revealed ? L("auth.reveal.hide") : L("auth.reveal.show"))
                                                         + 2);
    m_reveal->setText(m_revealed ? L("auth.reveal.hide") : L("auth.reveal.show"));
    m_copy->setEnabled(m_revealed);
    m_copy->update();
}

} // namespace tavrix
