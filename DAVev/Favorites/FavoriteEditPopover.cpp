#include "DAVev/Favorites/FavoriteEditPopover.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/ToolField.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix::favorites {

namespace {

ToolField *editField(const QString &text, QWidget *parent)
{
    auto *field = new ToolField(QString(), {PanelText::font(12.5, QFont::Normal), 9, 7, 7}, parent);
    field->setText(text);
    return field;
}

} // namespace

FavoriteEditPopover::FavoriteEditPopover(const QString &title, const QString &url,
                                         std::function<void(QString url, QString title)> onSave, QObject &owner)
    : m_onSave(std::move(onSave)), m_title(editField(title, this)), m_url(editField(url, this))
{
    connect(&owner, &QObject::destroyed, this, &QWidget::close);
    setFixedWidth(300);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins(14));
    column->setSpacing(12);
    column->addWidget(new PanelLabel(L("bookmark.edit.title"), PanelText::font(13, QFont::DemiBold), Qt::white, this));
    column->addWidget(makeGroup(L("bookmark.title.placeholder"), m_title));
    column->addWidget(makeGroup(L("bookmark.url"), m_url));

    auto *footer = new QHBoxLayout;
    footer->setSpacing(12);
    footer->addStretch(1);
    const QFont cancelFont = PanelText::font(12, QFont::Normal);
    const QFont saveFont = PanelText::font(12, QFont::Medium);
    const QString cancelText = L("common.cancel");
    const QString saveText = L("common.save");
    const int height = int(std::ceil(QFontMetricsF(saveFont).height() + 12));
    auto *cancel = new PaintedButton(
        {int(std::ceil(QFontMetricsF(cancelFont).horizontalAdvance(cancelText))) + 2, height},
        [cancelFont](QPainter &painter, const QRectF &area, const QString &text) {
            painter.setFont(cancelFont);
            painter.setPen(PanelInk::white(0.7));
            painter.drawText(area, Qt::AlignCenter, text);
        },
        [this] { close(); }, this);
    cancel->setText(cancelText);
    auto *saveButton = new PaintedButton(
        {int(std::ceil(QFontMetricsF(saveFont).horizontalAdvance(saveText) + 28)), height},
        [this, saveFont](QPainter &painter, const QRectF &area, const QString &text) {
            painter.fillPath(PanelShape::capsule(area), PanelInk::accentGradient(area));
            painter.setOpacity(saveOpacity());
            painter.setFont(saveFont);
            painter.setPen(Qt::white);
            painter.drawText(area, Qt::AlignCenter, text);
        },
        [this] { save(); }, this);
    saveButton->setText(saveText);
    m_cancel = cancel;
    m_save = saveButton;
    footer->addWidget(cancel);
    footer->addWidget(saveButton);
    column->addLayout(footer);
    connect(m_url, &QLineEdit::textChanged, this, [this] {
        m_save->setEnabled(!blankAddress());
        m_save->update();
    });
    m_save->setEnabled(!blankAddress());
    fitToContent();
}

QWidget *FavoriteEditPopover::makeGroup(const QString &label, QLineEdit *field)
{
    auto *group = new QWidget(this);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(new PanelLabel(label, PanelText::font(11, QFont::Normal), PanelInk::white(0.5), group));
    field->setParent(group);
    column->addWidget(field);
    return group;
}

bool FavoriteEditPopover::blankAddress() const
{
    return m_url->text().trimmed().isEmpty();
}

double FavoriteEditPopover::saveOpacity() const
{
    return blankAddress() ? 0.4 : 1.0;
}

void FavoriteEditPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    PanelPopover::keyPressEvent(event);
}

void FavoriteEditPopover::save()
{
    if (blankAddress())
        return;
    m_onSave(m_url->text(), m_title->text());
    close();
}

} // namespace tavrix::favorites
