#include "DAVev/Weather/WeatherManagerRow.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"

#include <QHBoxLayout>

namespace tavrix {

WeatherManagerRow::WeatherManagerRow(Content content, platform::Scheduler &scheduler, QWidget *parent)
    : PanelSurface({content.selected ? PanelInk::withOpacity(PanelInk::accent(), 0.14) : PanelInk::surface()}, 8, parent),
      m_title(content.title), m_selected(content.selected),
      m_hover(new HoverFade(*this, scheduler, hoverDuration))
{
    auto *face = new QWidget;
    auto *faceRow = new QHBoxLayout(face);
    faceRow->setContentsMargins(0, 0, 0, 0);
    faceRow->setSpacing(9);
    auto *icon = SymbolBadge::plain(content.icon, 12, m_selected ? PanelInk::accent() : PanelInk::secondary());
    icon->setFixedWidth(16);
    faceRow->addWidget(icon);
    faceRow->addWidget(new PanelLabel(content.title, PanelText::font(13, QFont::Normal), Qt::white));
    faceRow->addStretch();
    if (m_selected)
        faceRow->addWidget(SymbolBadge::plain(QStringLiteral("checkmark"), 11, PanelInk::accent()));
    m_main = new PanelPlainButton(face, std::move(content.onTap));
    m_main->setText(content.title);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 9, 10, 9);
    layout->setSpacing(9);
    layout->addWidget(m_main, 1);
    if (content.onDelete) {
        auto *mark = SymbolBadge::plain(QStringLiteral("xmark.circle.fill"), 14, PanelInk::tertiary());
        mark->setOpacity(0);
        m_delete = new PanelPlainButton(mark, std::move(content.onDelete));
        m_delete->setVisible(false);
        layout->addWidget(m_delete);
        connect(m_hover, &HoverFade::changed, this, [this, mark] {
            mark->setOpacity(m_hover->progress());
            m_delete->setVisible(m_hover->hovering() || m_hover->progress() > 0);
        });
    }
}

} // namespace tavrix
