#include "DAVev/Authenticator/AddAccountView.h"

#include "DAVev/Authenticator/AuthAlert.h"
#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/AuthPrimaryButton.h"
#include "DAVev/Authenticator/AuthSheetHeader.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Authenticator/Engine/Base32.h"
#include "DAVev/Authenticator/Engine/OTPError.h"
#include "DAVev/Authenticator/Engine/OTPImport.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelScrollColumn.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

struct MethodChip {
    AddAccountView::Method method;
    const char *rawValue;
    const char *title;
    const char *icon;
};

constexpr MethodChip methodChips[] = {
    {AddAccountView::Method::paste, "paste", "auth.add.method.paste", "link"},
    {AddAccountView::Method::manual, "manual", "auth.add.method.manual", "keyboard"},
    {AddAccountView::Method::scan, "scan", "auth.add.method.scan", "qrcode.viewfinder"},
};

QWidget *column(int spacing, std::initializer_list<QWidget *> items)
{
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    for (QWidget *item : items)
        stack->addWidget(item);
    return body;
}

PanelLabel *hint(const char *key, double size, double opacity)
{
    auto *label = new PanelLabel(L(QString::fromLatin1(key)), PanelText::font(size, QFont::Normal), PanelInk::white(opacity));
    label->setWordWrap(true);
    return label;
}

// Hands the accounts to the store and closes the sheet, whatever the store answers.
QCoro::Task<void> handOver(QPointer<AuthenticatorStore> store, QList<OTPAccount> accounts, std::function<void()> close)
{
    if (!store)
        co_return;
    co_await store->add(std::move(accounts));
    close();
}

// A scan that finds the sheet gone, or a newer scan or a stop under way, changes nothing.
QCoro::Task<void> runScan(QPointer<AddAccountView> sheet, std::function<QCoro::Task<AddAccountView::ScanResult>()> scanQR,
                          std::function<bool()> stillCurrent, std::function<void(AddAccountView::ScanResult)> done)
{
    AddAccountView::ScanResult result = co_await scanQR();
    if (sheet && stillCurrent())
        done(std::move(result));
}

} // namespace

AddAccountView::AddAccountView(AuthenticatorStore &store, EscapeActionRouter &escapeRouter, platform::Scheduler &scheduler,
                               Actions actions, QWidget *parent)
    : AuthSheet(escapeRouter, escapeId, parent), m_store(store), m_actions(std::move(actions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AuthSheetHeader(L("auth.add.title"), [this] { requestClose(); }));

    auto *scroller = new PanelScrollColumn(QMargins(16, 16, 16, 16), 14);
    scroller->append(makeChips());
    m_bodies = {makePasteBody(), makeManualBody(), makeScanBody()};
    for (QWidget *body : m_bodies)
        scroller->append(body);
    m_errorRow = new QWidget;
    m_errorRow->setAttribute(Qt::WA_TranslucentBackground);
    auto *errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->setSpacing(5);
    errorLine->addWidget(SymbolBadge::plain(QStringLiteral("exclamationmark.triangle.fill"), 11.5, PanelInk::warning()), 0, Qt::AlignTop);
    m_errorText = new PanelLabel({}, PanelText::font(11.5, QFont::Normal), PanelInk::warning());
    m_errorText->setObjectName(QStringLiteral("error"));
    m_errorText->setWordWrap(true);
    errorLine->addWidget(m_errorText, 1);
    scroller->append(m_errorRow);
    outer->addWidget(scroller, 1);

    setMethod(Method::paste);
    scheduler.post([self = QPointer(this)] {
        if (self)
            self->m_paste->setFocus();
    });
}

AddAccountView::~AddAccountView()
{
    ++m_scanGeneration;
    if (m_alert)
        m_alert->deleteLater();
}

QWidget *AddAccountView::makeChips()
{
    auto *row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    for (const MethodChip &each : methodChips) {
        const Method method = each.method;
        const QString title = L(QString::fromLatin1(each.title));
        const QString icon = QString::fromLatin1(each.icon);
        auto *chip = new PaintedButton(
            QSize(100, 54),
            [this, method, title, icon](QPainter &painter, const QRectF &area, const QString &) {
                const bool current = m_method == method;
                const QColor ink = current ? PanelInk::accent() : PanelInk::white(0.7);
                const QRectF box = area.adjusted(0.5, 0.5, -0.5, -0.5);
                painter.fillPath(PanelShape::continuousRect(box, 9), current ? PanelInk::withOpacity(PanelInk::accent(), 0.22) : PanelInk::white(0.05));
                if (current)
                    PanelShape::strokeInside(painter, area, 9, PanelInk::withOpacity(PanelInk::accent(), 0.6));
                painter.drawImage(QRectF(area.center().x() - 7, area.top() + 9, 14, 14),
                                  SymbolIcon::render(icon, 14, ink, painter.device()->devicePixelRatioF()));
                painter.setFont(PanelText::font(10.5, QFont::Medium));
                painter.setPen(ink);
                painter.drawText(QRectF(area.left(), area.top() + 27, area.width(), area.height() - 36), Qt::AlignHCenter | Qt::AlignVCenter, title);
            },
            [this, method] { setMethod(method); });
        chip->setText(title);
        chip->setObjectName(QStringLiteral("chip.") + QString::fromLatin1(each.rawValue));
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_chips << chip;
        line->addWidget(chip, 1);
    }
    return row;
}

QWidget *AddAccountView::makePasteBody()
{
    m_paste = new AuthField(QStringLiteral("otpauth://totp/…"), true);
    m_paste->setObjectName(QStringLiteral("paste"));
    m_pasteAdd = new AuthPrimaryButton(L("auth.add.button.add"), std::nullopt, [this] { addFromText(m_paste->text()); });
    m_pasteAdd->setObjectName(QStringLiteral("addPasted"));
    return column(8, {hint("auth.add.paste.hint", 11.5, 0.55), m_paste, m_pasteAdd});
}

QWidget *AddAccountView::makeManualBody()
{
    m_issuer = new AuthField(L("auth.add.manual.issuer"), false);
    m_issuer->setObjectName(QStringLiteral("issuer"));
    m_account = new AuthField(L("auth.add.manual.account"), false);
    m_account->setObjectName(QStringLiteral("account"));
    m_secret = new AuthField(L("auth.add.manual.secret"), true);
    m_secret->setObjectName(QStringLiteral("secret"));
    m_manualAdd = new AuthPrimaryButton(L("auth.add.button.add"), std::nullopt, [this] { addManual(); });
    m_manualAdd->setObjectName(QStringLiteral("addManual"));
    return column(8, {m_issuer, m_account, m_secret, hint("auth.add.manual.hint", 11, 0.45), m_manualAdd});
}

QWidget *AddAccountView::makeScanBody()
{
    m_scan = new AuthPrimaryButton(L("auth.add.scan.button"), QStringLiteral("qrcode.viewfinder"), [this] { scan(); });
    m_scan->setObjectName(QStringLiteral("scan"));
    return column(10, {hint("auth.add.scan.hint", 11.5, 0.55), m_scan});
}

QAbstractButton *AddAccountView::chip(Method method) const
{
    return m_chips.value(int(method));
}

void AddAccountView::setMethod(Method method)
{
    m_method = method;
    for (int i = 0; i < m_bodies.size(); ++i)
        m_bodies.at(i)->setVisible(i == int(method));
    for (QAbstractButton *each : m_chips)
        each->update();
    setError(nullptr);
}

void AddAccountView::setError(const char *key)
{
    if (key)
        showError(L(QString::fromLatin1(key)));
    else
        showError({});
    m_errorRow->setVisible(key != nullptr);
}

void AddAccountView::showError(const QString &text)
{
    m_errorText->setText(text);
    m_errorRow->setVisible(true);
}

QString AddAccountView::error() const
{
    return m_errorRow->isVisibleTo(this) ? m_errorText->text() : QString();
}

void AddAccountView::setBusy(bool busy)
{
    m_busy = busy;
    for (AuthPrimaryButton *button : {m_pasteAdd, m_manualAdd, m_scan})
        button->setEnabled(!busy);
    m_scan->setText(L(QString::fromLatin1(busy ? "auth.add.scan.scanning" : "auth.add.scan.button")));
}

bool AddAccountView::hasUnsavedChanges() const
{
    for (const AuthField *field : {m_paste, m_issuer, m_account, m_secret})
        if (!field->text().trimmed().isEmpty())
            return true;
    return false;
}

bool AddAccountView::hasOpenDialog() const
{
    return m_alert && m_alert->isVisible();
}

void AddAccountView::requestClose()
{
    if (m_alert) {
        m_alert->close();
        return;
    }
    if (m_busy) {
        ++m_scanGeneration;
        setBusy(false);
        m_actions.cancelScan();
        m_actions.close();
        return;
    }
    if (hasUnsavedChanges()) {
        m_alert = AuthAlert::openDiscard(*this, m_actions.close);
        return;
    }
    m_actions.close();
}

void AddAccountView::addFromText(const QString &text)
{
    const QString link = text.trimmed();
    if (link.isEmpty()) {
        setError("auth.add.error.empty");
        return;
    }
    QList<OTPAccount> accounts;
    try {
        accounts = OTPImport::parse(link);
    } catch (const OTPError &) {
        setError("auth.add.error.parse");
        return;
    }
    commit(std::move(accounts));
}

void AddAccountView::addManual()
{
    const QString secret = QString(m_secret->text()).remove(QLatin1Char(' ')).trimmed();
    const QString name = m_account->text().trimmed();
    if (secret.isEmpty() || (name.isEmpty() && m_issuer->text().isEmpty())) {
        setError("auth.add.error.fields");
        return;
    }
    const QString issuer = m_issuer->text().trimmed();
    try {
        OTPAccount account = OTPAccount::validated(QUuid::createUuid(), issuer.isEmpty() ? std::nullopt : std::optional(issuer), name,
                                                   OTPType::totp, Base32::decode(secret), OTPAlgorithm::sha1, OTPDigits::six(), 30, 0);
        commit({std::move(account)});
    } catch (const OTPError &) {
        setError("auth.add.error.secret");
    }
}

void AddAccountView::scan()
{
    const int generation = ++m_scanGeneration;
    setBusy(true);
    setError(nullptr);
    const QPointer<AddAccountView> self(this);
    runScan(
        self, m_actions.scanQR, [self, generation] { return self->m_scanGeneration == generation; },
        [self](ScanResult result) {
            self->setBusy(false);
            if (!result.accounts.isEmpty())
                self->commit(std::move(result.accounts));
            else if (!result.problem.isEmpty())
                self->showError(result.problem);
            else
                self->setError(result.screenRead ? "auth.add.scan.none" : "auth.add.scan.unavailable");
        });
}

void AddAccountView::commit(QList<OTPAccount> accounts)
{
    if (accounts.isEmpty()) {
        setError("auth.add.error.parse");
        return;
    }
    handOver(QPointer(&m_store), std::move(accounts), m_actions.close);
}

} // namespace tavrix
