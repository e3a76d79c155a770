#include "DAVev/DevTools/JSONToolView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/DevTools/CopyFlash.h"
#include "DAVev/DevTools/Engine/DevJSON.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "DAVev/DevTools/WarningRow.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace tavrix {

using devtools::Pill;

namespace {

constexpr int emptyStatusHeight = 13;
constexpr double dotSide = 6;

class Dot : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {int(dotSide), int(dotSide)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(JSONToolView::validDot());
        painter.drawEllipse(QRectF(0, 0, dotSide, dotSide));
    }
};

} // namespace

QColor JSONToolView::validDot()
{
    return PanelInk::rgb(0.30, 0.82, 0.52);
}

JSONToolView::JSONToolView(DevToolsServices services, QWidget *parent, platform::SerialQueue::Mode rewriteMode)
    : QWidget(parent), m_services(services), m_copied(new devtools::CopyFlash(services.scheduler, this)),
      m_rewrites(QStringLiteral("me.melnor.tavrix.json"), services.scheduler, rewriteMode)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    m_editor = new devtools::ToolEditor(L("devtools.json.placeholder"), this);
    m_editor->setBound(editorBound);
    column->addWidget(m_editor, 1);

    m_status = new QWidget(this);
    m_status->setMinimumHeight(emptyStatusHeight);
    auto *status = new QVBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    m_errorRow = new devtools::WarningRow({QStringLiteral("exclamationmark.circle.fill"), 11, 0.9, 2}, m_status);
    status->addWidget(m_errorRow);
    m_summaryRow = new QWidget(m_status);
    auto *summary = new QHBoxLayout(m_summaryRow);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(6);
    summary->addWidget(new Dot(m_summaryRow), 0, Qt::AlignVCenter);
    m_summaryText = new PanelLabel({}, PanelText::font(11, QFont::Normal), PanelInk::tertiary(), m_summaryRow);
    summary->addWidget(m_summaryText, 1);
    m_summaryRow->hide();
    status->addWidget(m_summaryRow);
    column->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_format = new Pill(L("devtools.json.format"), true, false, [this] {
        rewrite([](const QString &text) { return DevJSON::format(text, 2, editorBound); });
    }, services.scheduler, this);
    m_minify = new Pill(L("devtools.json.minify"), false, false, [this] {
        rewrite([](const QString &text) { return DevJSON::minify(text, editorBound); });
    }, services.scheduler, this);
    m_copy = new Pill(L("devtools.copy"), false, false, [this] { copy(); }, services.scheduler, this);
    m_clear = new Pill(L("devtools.clear"), false, true, [this] { m_editor->setText({}); }, services.scheduler, this);
    buttons->addWidget(m_format);
    buttons->addWidget(m_minify);
    buttons->addWidget(m_copy);
    buttons->addStretch(1);
    buttons->addWidget(m_clear);
    column->addLayout(buttons);

    connect(m_editor, &devtools::ToolEditor::textChanged, this, &JSONToolView::analyse);
    connect(m_editor, &devtools::ToolEditor::refused, this, &JSONToolView::refuse);
    connect(m_copied, &devtools::CopyFlash::changed, this,
            [this] { m_copy->setTitle(L(m_copied->isShowing() ? "devtools.copied" : "devtools.copy")); });
}

void JSONToolView::analyse()
{
    ++m_edition;
    inspect();
}

// A check asked while one runs follows it; the text is the same edition, so a rewrite made from
// it meanwhile still lands.
void JSONToolView::inspect()
{
    if (m_inspecting) {
        m_inspectionStale = true;
        return;
    }
    m_inspecting = true;
    m_rewrites.async<DevJSON::Inspection>([text = m_editor->text()] { return DevJSON::inspect(text); },
                                          [self = QPointer(this), edition = m_edition](const DevJSON::Inspection &inspection) {
                                              if (!self)
                                                  return;
                                              self->m_inspecting = false;
                                              if (self->m_edition == edition)
                                                  self->showInspection(inspection);
                                              if (std::exchange(self->m_inspectionStale, false))
                                                  self->inspect();
                                          });
}

void JSONToolView::showInspection(const DevJSON::Inspection &inspection)
{
    m_error = inspection.error;
    m_summary = inspection.summary ? std::optional(inspection.summary->text()) : std::nullopt;
    showStatus();
}

void JSONToolView::showStatus()
{
    m_errorRow->setMessage(m_error);
    m_summaryText->setText(m_summary.value_or(QString()));
    m_summaryRow->setVisible(!m_error && m_summary);
}

void JSONToolView::rewrite(std::function<DevJSON::Rewrite(const QString &)> transform)
{
    m_rewrites.async<DevJSON::Rewrite>([transform = std::move(transform), text = m_editor->text()] { return transform(text); },
                                       [self = QPointer(this), edition = m_edition](const DevJSON::Rewrite &rewrite) {
                                           if (self && self->m_edition == edition)
                                               self->apply(rewrite);
                                       });
}

void JSONToolView::apply(const DevJSON::Rewrite &rewrite)
{
    if (rewrite.refusal)
        refuse(*rewrite.refusal);
    else if (rewrite.text && *rewrite.text != m_editor->text())
        m_editor->setText(*rewrite.text);
}

// The text stays as it was; the status says why until the next change.
void JSONToolView::refuse(const DevMessage &why)
{
    m_error = why.text();
    showStatus();
}

void JSONToolView::copy()
{
    m_services.pasteboard.write({.text = m_editor->text(), .items = {}, .png = {}});
    m_copied->flash();
}

} // namespace tavrix
