#include "DAVev/DevTools/ToolEditor.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/ToolField.h"
#include "DAVev/Panel/WrapTextEdit.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrix::devtools {

namespace {

constexpr double editorRadius = 10;

} // namespace

ToolEditor::ToolEditor(const QString &placeholder, QWidget *parent)
    : QWidget(parent), m_editor(new WrapTextEdit(this))
{
    m_editor->setInsertionCheck([this](qsizetype from, qsizetype to, const QString &inserted) { return admits(from, to, inserted); });
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    // The editor's own margin makes up the rest of the 13 × 12 inset.
    layout->setContentsMargins(9, 7, 9, 7);
    layout->addWidget(m_editor);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(PanelText::monospace(12));
    m_editor->setPlaceholderText(placeholder);
    ToolField::applyInk(*m_editor);
    m_editor->viewport()->setAutoFillBackground(false);
    connect(m_editor, &WrapTextEdit::textChanged, this, &ToolEditor::textChanged);
}

const QString &ToolEditor::text() const
{
    return m_editor->text();
}

void ToolEditor::setText(const QString &text)
{
    m_editor->setText(text);
}

bool ToolEditor::admits(qsizetype from, qsizetype to, const QString &inserted)
{
    if (!m_bound)
        return true;
    const auto excess = m_bound->excessAfter(text(), from, to, inserted);
    if (excess)
        emit refused(DevMessage::exceeding(*m_bound, *excess));
    return !excess;
}

void ToolEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), editorRadius), PanelInk::surface());
    PanelShape::strokeInside(painter, rect(), editorRadius, PanelInk::hairline());
}

} // namespace tavrix::devtools
