#include "DAVev/Translate/TranslatePanelView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/Panel/PanelIconButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelSurface.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PanelTextEdit.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"
#include "DAVev/Translate/TranslateModel.h"
#include "DAVev/Translate/TranslateTarget.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// The picker's row of `id`; an unknown id shows the first row, "auto".
int targetIndex(const QString &id)
{
    const QList<TranslateTarget> targets = TranslateTarget::all();
    for (int i = 0; i < targets.size(); ++i)
        if (targets.at(i).id == id)
            return i;
    return 0;
}

QString css(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

QIcon symbol(const QString &name, qreal ratio)
{
    return QIcon(QPixmap::fromImage(SymbolIcon::render(name, 13, PanelInk::primary(), ratio)));
}

// A standard footer button in the panel's ink, with the pointing hand.
QPushButton *footerButton(QWidget *owner)
{
    auto *button = new QPushButton(owner);
    button->setFont(PanelText::font(13, QFont::Normal));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                         " border-radius: 6px; padding: 4px 10px; }"
                                         "QPushButton:hover { background: %4; }"
                                         "QPushButton:disabled { color: %5; }")
                              .arg(css(PanelInk::primary()), css(PanelInk::surfaceElevated()),
                                   css(PanelInk::hairline()), css(PanelInk::surfaceHover()),
                                   css(PanelInk::quaternary())));
    new PointingCursor(*button);
    return button;
}

} // namespace

TranslatePanelView::TranslatePanelView(TranslateModel &model, platform::Pasteboard &pasteboard,
                                       platform::Scheduler &scheduler, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_pasteboard(pasteboard)
    , m_scheduler(scheduler)
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader(std::move(onClose)));
    column->addWidget(PanelRule::horizontal(PanelInk::hairline()));
    column->addWidget(makeBody(), 1);
    column->addWidget(PanelRule::horizontal(PanelInk::hairline()));
    column->addWidget(makeFooter());

    connect(&m_model, &TranslateModel::sourceTextChanged, this, &TranslatePanelView::showSource);
    connect(&m_model, &TranslateModel::translatedTextChanged, this, &TranslatePanelView::showResult);
    connect(&m_model, &TranslateModel::statusChanged, this, &TranslatePanelView::showResult);
    connect(&m_model, &TranslateModel::targetSelectionChanged, this,
            [this] { m_picker->setCurrent(targetIndex(m_model.targetSelection())); });
    connect(m_source, &QPlainTextEdit::textChanged, this, [this] {
        if (m_source->toPlainText() != m_model.sourceText())
            m_model.setSourceText(m_source->toPlainText());
        m_refusal.reset();
        showResult();
    });
    m_source->installEventFilter(this);
    showSource();
    showResult();
}

QWidget *TranslatePanelView::makeHeader(std::function<void()> onClose)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(
        SymbolIcon::render(QStringLiteral("character.bubble"), 15, PanelInk::secondary(), devicePixelRatioF())));
    row->addWidget(icon);
    row->addWidget(new PanelLabel(L("translate.title"), PanelText::font(15, QFont::DemiBold), PanelInk::primary()));
    row->addStretch(1);
    QStringList labels;
    for (const TranslateTarget &target : TranslateTarget::all())
        labels << target.label;
    MenuButton::Look look;
    look.fontSize = 12;
    look.weight = QFont::Normal;
    look.verticalPadding = 4;
    look.fillsWidth = true;
    m_picker = new MenuButton(labels, targetIndex(m_model.targetSelection()),
                              [this](int index) { m_model.setTargetSelection(TranslateTarget::all().at(index).id); }, look);
    m_picker->setFixedWidth(130);
    row->addWidget(m_picker);
    row->addWidget(new PanelIconButton(QStringLiteral("xmark.circle.fill"), PanelInk::tertiary(), false, std::move(onClose),
                                       m_scheduler));
    return header;
}

QWidget *TranslatePanelView::makeBody()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(new PanelLabel(L("translate.source"), PanelText::font(11, QFont::Normal), PanelInk::tertiary()));
    auto *surface = new PanelSurface({PanelInk::surface()}, 10);
    auto *inset = new QVBoxLayout(surface);
    inset->setContentsMargins(6, 6, 6, 6);
    auto *source = new PanelTextEdit;
    source->setBound(TextBound::plainTextField, [this](TextBound::Excess excess) {
        m_refusal = TextBound::plainTextField.refusal(excess);
        showResult();
    });
    m_source = source;
    m_source->setFont(PanelText::font(13, QFont::Normal));
    m_source->setFrameShape(QFrame::NoFrame);
    m_source->setMinimumHeight(80);
    m_source->setAttribute(Qt::WA_TranslucentBackground);
    m_source->viewport()->setAutoFillBackground(false);
    ToolField::applyInk(*m_source);
    inset->addWidget(m_source);
    // The editor takes the room the result leaves, down to its minimum, rather than asking for more.
    surface->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(surface, 1);
    column->addWidget(new PanelLabel(L("translate.target"), PanelText::font(11, QFont::Normal), PanelInk::tertiary()));
    // The card is the label's own background: a layout wraps a direct child's text to its width.
    m_result = new QLabel;
    m_result->setFont(PanelText::font(13, QFont::Normal));
    m_result->setWordWrap(true);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_result->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 8px; }")
                                .arg(css(PanelInk::withOpacity(PanelInk::accent(), 0.1))));
    column->addWidget(m_result);
    scroll->setWidget(body);
    // Filled by the scroll area, the body would blank the card's glass behind it.
    body->setAutoFillBackground(false);
    return scroll;
}

QWidget *TranslatePanelView::makeFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 10, 12, 10);
    m_retranslate = footerButton(footer);
    m_retranslate->setText(L("translate.title"));
    m_retranslate->setIcon(symbol(QStringLiteral("arrow.triangle.2.circlepath"), devicePixelRatioF()));
    connect(m_retranslate, &QPushButton::clicked, this, [this] { m_model.rerun(); });
    row->addWidget(m_retranslate);
    row->addStretch(1);
    m_copy = footerButton(footer);
    connect(m_copy, &QPushButton::clicked, this, &TranslatePanelView::copyResult);
    row->addWidget(m_copy);
    showCopied(false);
    return footer;
}

void TranslatePanelView::showSource()
{
    if (m_source->toPlainText() != m_model.sourceText())
        m_source->setPlainText(m_model.sourceText());
}

void TranslatePanelView::showResult()
{
    const bool translated = !m_model.translatedText().isEmpty();
    const QString text = m_refusal                      ? *m_refusal
                         : translated                  ? m_model.translatedText()
                         : !m_model.status().isEmpty() ? m_model.status()
                                                        : QStringLiteral("—");
    m_result->setText(text);
    // The scroll column sizes by minimum heights; a wrapped failure text needs all its lines.
    m_result->setMinimumHeight(m_result->heightForWidth(contentSize.width() - 2 * 12));
    QPalette palette = m_result->palette();
    palette.setColor(QPalette::WindowText, translated && !m_refusal ? PanelInk::primary() : PanelInk::tertiary());
    m_result->setPalette(palette);
    m_retranslate->setEnabled(!m_model.sourceText().trimmed().isEmpty());
    m_copy->setEnabled(translated);
}

void TranslatePanelView::showCopied(bool copied)
{
    m_copy->setText(copied ? L("common.copied") : L("translate.copyResult"));
    m_copy->setIcon(symbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), devicePixelRatioF()));
}

void TranslatePanelView::copyResult()
{
    if (m_model.translatedText().isEmpty())
        return;
    m_pasteboard.clear();
    m_pasteboard.write({.text = m_model.translatedText()});
    showCopied(true);
    // Copies that follow each other each schedule their own reset.
    m_scheduler.after(copiedSeconds, [self = QPointer(this)] {
        if (self)
            self->showCopied(false);
    });
}

void TranslatePanelView::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Copy)) {
        QWidget::keyPressEvent(event);
        return;
    }
    copyShortcut();
}

// The editor keeps Ctrl+C for its own selection; without one the key copies the result.
bool TranslatePanelView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_source && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy) && !m_source->textCursor().hasSelection()) {
        copyResult();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TranslatePanelView::copyShortcut()
{
    if (m_source->hasFocus() && m_source->textCursor().hasSelection()) {
        m_source->copy();
        return;
    }
    copyResult();
}

} // namespace tavrix
