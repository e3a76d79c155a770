#include "DAVev/Authenticator/AuthSheetHeader.h"

#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

AuthSheetHeader::AuthSheetHeader(const QString &title, std::function<void()> back, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(8);
    m_back = new PaintedButton(
        QSize(18, 20),
        [](QPainter &painter, const QRectF &area, const QString &) {
            const QRectF glyph(area.center().x() - 7, area.center().y() - 7, 14, 14);
            painter.drawImage(glyph, SymbolIcon::render(QStringLiteral("chevron.left"), 14, PanelInk::white(0.7),
                                                        painter.device()->devicePixelRatioF()));
        },
        std::move(back));
    m_back->setObjectName(QStringLiteral("back"));
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    auto *label = new PanelLabel(title, PanelText::font(14, QFont::DemiBold), PanelInk::primary());
    row->addWidget(label, 1, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(divider());
}

QWidget *AuthSheetHeader::divider()
{
    return PanelRule::horizontal(PanelInk::white(0.09));
}

} // namespace tavrix
