#include "DAVev/Markdown/MDStepper.h"

#include "DAVev/Panel/PanelText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

namespace {

QToolButton *stepperArrow(Qt::ArrowType arrow)
{
    auto *button = new QToolButton;
    button->setArrowType(arrow);
    button->setFixedSize(18, 11);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

MDStepper::MDStepper(Range range, std::function<QString(double)> label, std::function<void(double)> onStep, QWidget *parent)
    : QWidget(parent), m_range(range), m_label(std::move(label)), m_onStep(std::move(onStep)), m_value(range.minimum)
{
    m_text = new QLabel;
    m_text->setFont(PanelText::font(12, QFont::Normal));
    auto *up = stepperArrow(Qt::UpArrow);
    auto *down = stepperArrow(Qt::DownArrow);
    m_up = up;
    m_down = down;
    connect(up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepBy(-1); });
    auto *arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(1);
    arrows->addWidget(up);
    arrows->addWidget(down);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_text);
    row->addStretch();
    row->addLayout(arrows);
    setValue(range.minimum);
}

void MDStepper::setValue(double value)
{
    m_value = value;
    m_text->setText(m_label(value));
    m_up->setEnabled(value < m_range.maximum);
    m_down->setEnabled(value > m_range.minimum);
}

QString MDStepper::labelText() const
{
    return m_text->text();
}

void MDStepper::stepBy(double direction)
{
    const double next = std::clamp(m_value + direction * m_range.step, m_range.minimum, m_range.maximum);
    if (next == m_value)
        return;
    setValue(next);
    m_onStep(next);
}

} // namespace tavrix
