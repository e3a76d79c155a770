#include "DAVev/DevTools/ToolEditor.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/ToolField.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavrix::devtools {

namespace {

constexpr double editorRadius = 10;

} // namespace

ToolEditor::ToolEditor(const QString &placeholder, QWidget *parent) : QWidget(parent), m_editor(new QPlainTextEdit(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    // The document's own 4 point margin makes up the rest of the 13 × 12 inset.
    layout->setContentsMargins(9, 7, 9, 7);
    layout->addWidget(m_editor);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(PanelText::monospace(12));
    m_editor->setPlaceholderText(placeholder);
    m_editor->setTabChangesFocus(false);
    ToolField::applyInk(*m_editor);
    m_editor->viewport()->setAutoFillBackground(false);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &ToolEditor::textChanged);
}

QString ToolEditor::rawText(const QTextDocument &document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

QString ToolEditor::text() const
{
    return rawText(*m_editor->document());
}

void ToolEditor::setText(const QString &text)
{
    m_editor->setPlainText(text);
}

void ToolEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), editorRadius), PanelInk::surface());
    PanelShape::strokeInside(painter, rect(), editorRadius, PanelInk::hairline());
}

} // namespace tavrix::devtools
