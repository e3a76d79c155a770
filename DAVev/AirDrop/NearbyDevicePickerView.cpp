#include "DAVev/AirDrop/NearbyDevicePickerView.h"

#include "DAVev/AirDrop/NearbyDeviceRow.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelFooterButton.h"
#include "DAVev/Panel/PanelHeader.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"

#include <QVBoxLayout>

namespace tavrix {

NearbyDevicePickerView::NearbyDevicePickerView(platform::Scheduler &scheduler, std::function<void(int row)> onChoose,
                                               std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), m_onChoose(std::move(onChoose))
{
    setFixedSize(contentSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHeader(L(QStringLiteral("airdrop.picker.title")), {.icon = QStringLiteral("shareplay")}));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 2, 14, 14);
    body->setSpacing(10);
    column->addLayout(body, 1);

    m_summary = new PanelLabel({}, PanelText::caption(), PanelInk::secondary());
    m_summary->setTextFormat(Qt::PlainText);
    body->addWidget(m_summary);

    m_spinner = new PanelSpinner(22, PanelInk::secondary(), scheduler);
    body->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_rowsBox = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    body->addWidget(m_rowsBox);

    m_message = new PanelLabel({}, PanelText::label(), PanelInk::secondary());
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    body->addWidget(m_message);
    body->addStretch(1);

    m_hint = new PanelLabel({}, PanelText::label(), PanelInk::warning());
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->hide();
    body->addWidget(m_hint);

    m_cancel = new PanelFooterButton(L(QStringLiteral("common.cancel")), {.primary = false, .bordered = true, .alone = true});
    connect(m_cancel, &PanelFooterButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    body->addWidget(m_cancel, 0, Qt::AlignRight);
    showLooking();
}

void NearbyDevicePickerView::setSummary(const QString &kind, const QString &detail)
{
    const QString line = detail.isEmpty() ? kind : kind + QStringLiteral(" · ") + detail;
    m_summary->setText(m_summary->fontMetrics().elidedText(line, Qt::ElideRight, contentSize.width() - 28));
}

void NearbyDevicePickerView::showLooking()
{
    clearRows();
    m_message->hide();
    m_spinner->show();
}

void NearbyDevicePickerView::stopLooking()
{
    m_spinner->hide();
}

void NearbyDevicePickerView::showDevices(const QList<platform::NearbyDevice> &devices)
{
    clearRows();
    m_spinner->hide();
    m_message->hide();
    for (const platform::NearbyDevice &device : devices) {
        const int index = int(m_rows.size());
        auto *row = new NearbyDeviceRow(device, [this, index] { m_onChoose(index); });
        m_rowsLayout->addWidget(row);
        m_rows << row;
    }
    m_rowsBox->show();
}

void NearbyDevicePickerView::showMessage(const QString &text)
{
    clearRows();
    m_spinner->hide();
    m_message->setText(text);
    m_message->show();
}

void NearbyDevicePickerView::select(int row)
{
    for (int index = 0; index < m_rows.size(); ++index)
        m_rows[index]->setSelected(index == row);
}

void NearbyDevicePickerView::setHint(const QString &text)
{
    m_hint->setText(text);
    m_hint->setVisible(!text.isEmpty());
}

bool NearbyDevicePickerView::isLooking() const
{
    return !m_spinner->isHidden();
}

QString NearbyDevicePickerView::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

QString NearbyDevicePickerView::hint() const
{
    return m_hint->isHidden() ? QString() : m_hint->text();
}

QString NearbyDevicePickerView::summary() const
{
    return m_summary->text();
}

void NearbyDevicePickerView::clearRows()
{
    // A row may be the one whose click got here.
    for (NearbyDeviceRow *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_rowsBox->hide();
}

} // namespace tavrix
