#include "DAVev/Markdown/MDTableForm.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MDStepper.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrix {

namespace {

std::function<QString(double)> tableStepLabel(const QString &key)
{
    return [key](double value) { return L(key) + QStringLiteral(": ") + QString::number(qint64(value)); };
}

} // namespace

MDTableForm::MDTableForm(int rows, int cols, Callbacks callbacks, QWidget *parent) : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setFixedWidth(formWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->addWidget(new PanelLabel(L(QStringLiteral("md.fmt.table.title")), PanelText::font(13, QFont::DemiBold), PanelInk::primary()));
    const auto reportSize = [this](double) { m_callbacks.onSize(this->rows(), this->cols()); };
    m_rows = new MDStepper({1, maxRows}, tableStepLabel(QStringLiteral("md.fmt.table.rows")), reportSize);
    m_cols = new MDStepper({1, maxCols}, tableStepLabel(QStringLiteral("md.fmt.table.cols")), reportSize);
    m_rows->setValue(rows);
    m_cols->setValue(cols);
    stack->addWidget(m_rows);
    stack->addWidget(m_cols);
    m_insert = new QPushButton(L(QStringLiteral("md.fmt.table.insert")));
    m_insert->setDefault(true);
    connect(m_insert, &QPushButton::clicked, this, [this] { m_callbacks.onInsert(this->rows(), this->cols()); });
    stack->addWidget(m_insert, 0, Qt::AlignLeft);
    setFocusProxy(m_insert);
}

int MDTableForm::rows() const
{
    return int(m_rows->value());
}

int MDTableForm::cols() const
{
    return int(m_cols->value());
}

void MDTableForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_insert->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavrix
