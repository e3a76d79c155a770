#include "DAVev/DevTools/ToolEditor.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PanelTextEdit.h"
#include "DAVev/Panel/ToolField.h"

#include <QMimeData>
#include <QPainter>
#include <QTextCursor>
#include <QVBoxLayout>

#include <functional>

namespace tavrix::devtools {

namespace {

constexpr double editorRadius = 10;

// Asks before it takes what is pasted or dropped: the text it inserts is the transfer's text.
class GuardedEdit : public PanelTextEdit {
public:
    GuardedEdit(std::function<bool(const QString &)> admits, QWidget *parent)
        : PanelTextEdit(parent), m_admits(std::move(admits))
    {
    }

protected:
    void insertHeld(const QMimeData &held) override
    {
        if (!held.hasText() || m_admits(held.text()))
            PanelTextEdit::insertHeld(held);
    }

private:
    std::function<bool(const QString &)> m_admits;
};

} // namespace

ToolEditor::ToolEditor(const QString &placeholder, QWidget *parent)
    : QWidget(parent), m_editor(new GuardedEdit([this](const QString &inserted) { return admits(inserted); }, this))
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

bool ToolEditor::admits(const QString &inserted)
{
    if (!m_bound)
        return true;
    const QTextCursor cursor = m_editor->textCursor();
    const auto excess = m_bound->excessAfter(text(), cursor.selectionStart(), cursor.selectionEnd(), inserted);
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
