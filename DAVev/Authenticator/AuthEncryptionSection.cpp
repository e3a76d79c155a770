#include "DAVev/Authenticator/AuthEncryptionSection.h"
#include "DAVev/Panel/LayoutReset.h"

#include "DAVev/Authenticator/AuthCard.h"
#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/AuthSecretLine.h"
#include "DAVev/Authenticator/AuthSettingsLook.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

using EncryptionKind = AuthenticatorStore::CloudEncryptionState::Kind;

// A card whose rows stack leading, `spacing` apart, `padding` in from its edge.
AuthCard *columnCard(const QColor &stroke, int padding, QVBoxLayout *&stack)
{
    auto *card = new AuthCard(12, PanelInk::surfaceElevated(), stroke);
    stack = new QVBoxLayout(card);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(10);
    return card;
}

QWidget *iconTitle(const QString &icon, const QString &title, const QFont &font, const QColor &ink)
{
    auto *row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(SymbolBadge::plain(icon, font.pointSizeF(), ink), 0, Qt::AlignTop);
    auto *text = new PanelLabel(title, font, ink);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    return row;
}

PanelLabel *caption(const QString &text, const QColor &ink)
{
    auto *label = new PanelLabel(text, PanelText::caption(), ink);
    label->setWordWrap(true);
    return label;
}

// The code's plate: the surface with rounded corners.
class RecoveryCodePlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), 6), PanelInk::surface());
    }
};

QCoro::Task<void> confirmBackup(QPointer<AuthenticatorStore> store, std::function<void(bool)> answered)
{
    if (!store)
        co_return;
    answered(co_await store->confirmV3RecoveryBackup());
}

QCoro::Task<void> recoverVault(QPointer<AuthenticatorStore> store, QString code, std::function<void(bool)> answered)
{
    if (!store)
        co_return;
    answered(co_await store->recoverV3(std::move(code)));
}

} // namespace

AuthEncryptionSection::AuthEncryptionSection(AuthenticatorStore &store, platform::Scheduler &scheduler,
                                             std::function<void(const QString &, double)> copySensitive, QWidget *parent)
    : QWidget(parent), m_store(store), m_scheduler(scheduler), m_copySensitive(std::move(copySensitive))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(8);
    m_stack->addWidget(AuthSettingsLook::sectionTitle(QStringLiteral("auth.v3.encryption.title")));
    connect(&m_store, &AuthenticatorStore::cloudEncryptionStateChanged, this, &AuthEncryptionSection::rebuild);
    connect(&m_store, &AuthenticatorStore::isCloudEncryptionBusyChanged, this, &AuthEncryptionSection::followBusy);
    rebuild();
}

void AuthEncryptionSection::rebuild()
{
    const AuthenticatorStore::CloudEncryptionState state = m_store.cloudEncryptionState();
    if (m_built && state == m_shown) {
        followBusy();
        return;
    }
    m_built = true;
    m_shown = state;
    if (m_card)
        LayoutReset::discardLater(*m_card);
    m_spinner = nullptr;
    m_message = nullptr;
    m_codeLine = nullptr;
    m_copy = m_confirm = m_retry = m_recover = nullptr;
    m_recoveryField = nullptr;
    m_recoverSpinner = nullptr;
    m_failure = nullptr;
    switch (state.kind) {
    case EncryptionKind::checking:
        m_card = statusRow(L("auth.v3.encryption.checking"), {}, PanelInk::secondary(), true);
        break;
    case EncryptionKind::ready:
        m_card = statusRow(L("auth.v3.encryption.ready"), QStringLiteral("checkmark.shield.fill"), PanelInk::success(), false);
        break;
    case EncryptionKind::needsBackup:
        m_card = backupCard(state.text);
        break;
    case EncryptionKind::needsRecovery:
        m_card = entryCard();
        break;
    case EncryptionKind::failed:
        m_card = failureCard(state.text);
        break;
    }
    m_stack->addWidget(m_card);
    followBusy();
}

void AuthEncryptionSection::followBusy()
{
    const bool busy = m_store.isCloudEncryptionBusy();
    if (m_confirm)
        m_confirm->setEnabled(!busy);
    if (m_recover)
        m_recover->setEnabled(!busy && !m_recoveryCode.trimmed().isEmpty());
    if (m_recoverSpinner)
        m_recoverSpinner->setVisible(busy);
    if (m_failure)
        m_failure->setVisible(m_shown.kind == EncryptionKind::needsBackup ? m_backupUploadFailed : m_recoveryFailed);
}

QWidget *AuthEncryptionSection::statusRow(const QString &title, const QString &icon, const QColor &tint, bool progress)
{
    auto *card = new AuthCard(12, PanelInk::surfaceElevated(), PanelInk::hairline());
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(9);
    if (progress) {
        m_spinner = new PanelSpinner(14, tint, m_scheduler);
        m_spinner->setObjectName(QStringLiteral("spinner"));
        line->addWidget(m_spinner);
    } else {
        line->addWidget(SymbolBadge::plain(icon, 14, tint));
    }
    line->addWidget(new PanelLabel(title, PanelText::font(12.5, QFont::Normal), PanelInk::primary()), 1);
    return card;
}

QWidget *AuthEncryptionSection::failureCard(const QString &message)
{
    QVBoxLayout *stack = nullptr;
    AuthCard *card = columnCard(PanelInk::hairline(), 10, stack);
    QWidget *line = iconTitle(QStringLiteral("exclamationmark.triangle.fill"), message, PanelText::caption(), PanelInk::warning());
    m_message = line->findChild<PanelLabel *>();
    m_message->setObjectName(QStringLiteral("message"));
    stack->addWidget(line);
    m_retry = AuthSettingsLook::rowButton(L("auth.v3.retry"), QStringLiteral("arrow.clockwise"), PanelInk::primary(), false,
                                          [store = QPointer(&m_store)] {
                                              if (store)
                                                  store->retryV3EncryptionSetup();
                                          });
    m_retry->setObjectName(QStringLiteral("retry"));
    stack->addWidget(m_retry);
    return card;
}

QWidget *AuthEncryptionSection::backupCard(const QString &code)
{
    QVBoxLayout *stack = nullptr;
    AuthCard *card = columnCard(PanelInk::withOpacity(PanelInk::accent(), 0.35), 11, stack);
    stack->addWidget(iconTitle(QStringLiteral("key.horizontal.fill"), L("auth.v3.backup.title"), PanelText::font(12.5, QFont::DemiBold),
                               PanelInk::primary()));
    stack->addWidget(caption(L("auth.v3.backup.body"), PanelInk::secondary()));
    auto *plate = new RecoveryCodePlate;
    auto *plateLine = new QVBoxLayout(plate);
    plateLine->setContentsMargins(9, 9, 9, 9);
    auto *line = new AuthSecretLine(PanelText::monospace(11.5), Qt::AlignLeft);
    line->setText(code);
    line->setCursorPosition(0);
    line->setAccessibleName(L("auth.v3.backup.code"));
    line->setObjectName(QStringLiteral("recoveryCode"));
    m_codeLine = line;
    plateLine->addWidget(line);
    stack->addWidget(plate);
    m_failure = caption(L("auth.v3.backup.uploadFailed"), PanelInk::warning());
    m_failure->setObjectName(QStringLiteral("failure"));
    stack->addWidget(m_failure);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_copy = AuthSettingsLook::rowButton(L(QString::fromLatin1(m_copiedRecoveryCode ? "auth.v3.copied" : "auth.v3.copy")),
                                         QString::fromLatin1(m_copiedRecoveryCode ? "checkmark" : "doc.on.doc"), PanelInk::primary(), false,
                                         [this, code] {
                                             m_copySensitive(code, recoveryCodeLifetime);
                                             m_copiedRecoveryCode = true;
                                             m_built = false;
                                             m_scheduler.post([self = QPointer(this)] {
                                                 if (self && !self->m_built)
                                                     self->rebuild();
                                             });
                                         });
    m_copy->setObjectName(QStringLiteral("copy"));
    m_confirm = AuthSettingsLook::accentButton(L("auth.v3.backup.confirm"), 12, [this] { confirm(); });
    m_confirm->setObjectName(QStringLiteral("confirm"));
    buttons->addWidget(m_copy, 1);
    buttons->addWidget(m_confirm, 1);
    stack->addLayout(buttons);
    return card;
}

QWidget *AuthEncryptionSection::entryCard()
{
    QVBoxLayout *stack = nullptr;
    AuthCard *card = columnCard(PanelInk::withOpacity(PanelInk::warning(), 0.35), 11, stack);
    stack->addWidget(iconTitle(QStringLiteral("key.viewfinder"), L("auth.v3.recovery.title"), PanelText::font(12.5, QFont::DemiBold),
                               PanelInk::primary()));
    stack->addWidget(caption(L("auth.v3.recovery.body"), PanelInk::secondary()));
    m_recoveryField = new AuthField(L("auth.v3.recovery.placeholder"), false);
    m_recoveryField->setObjectName(QStringLiteral("recoveryField"));
    m_recoveryField->setText(m_recoveryCode);
    connect(m_recoveryField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_recoveryCode = text;
        followBusy();
    });
    stack->addWidget(m_recoveryField);
    m_failure = caption(L("auth.v3.recovery.invalid"), PanelInk::warning());
    m_failure->setObjectName(QStringLiteral("failure"));
    stack->addWidget(m_failure);
    auto *recoverButton = AuthSettingsLook::accentButton(QString(), 12.5, [this] { recover(); });
    recoverButton->setObjectName(QStringLiteral("recover"));
    auto *inside = new QHBoxLayout(recoverButton);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(7);
    inside->addStretch(1);
    m_recoverSpinner = new PanelSpinner(12, Qt::white, m_scheduler);
    m_recoverSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_recoverSpinner);
    auto *title = new PanelLabel(L("auth.v3.recovery.action"), PanelText::font(12.5, QFont::DemiBold), Qt::white);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(title);
    inside->addStretch(1);
    recoverButton->setAccessibleName(title->text());
    m_recover = recoverButton;
    stack->addWidget(recoverButton);
    return card;
}

void AuthEncryptionSection::confirm()
{
    m_backupUploadFailed = false;
    followBusy();
    confirmBackup(QPointer(&m_store), [self = QPointer(this)](bool confirmed) {
        if (!self || confirmed)
            return;
        self->m_backupUploadFailed = true;
        self->followBusy();
    });
}

void AuthEncryptionSection::recover()
{
    m_recoveryFailed = false;
    followBusy();
    recoverVault(QPointer(&m_store), m_recoveryCode, [self = QPointer(this)](bool recovered) {
        if (!self)
            return;
        if (recovered) {
            self->m_recoveryCode.clear();
            if (self->m_recoveryField)
                self->m_recoveryField->clear();
        } else {
            self->m_recoveryFailed = true;
        }
        self->followBusy();
    });
}

} // namespace tavrix
