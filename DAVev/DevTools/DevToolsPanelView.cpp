#include "DAVev/DevTools/DevToolsPanelView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/DevTools/ColorToolView.h"
#include "DAVev/DevTools/CryptoToolView.h"
#include "DAVev/DevTools/JSONToolView.h"
#include "DAVev/DevTools/QRToolView.h"
#include "DAVev/DevTools/TimestampToolView.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "DAVev/Panel/CrossfadeOverlay.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr double underlineHeight = 2;
constexpr double labelGap = 6;

// A tab's label with the accent underline while it is the selected one.
class TabButton : public QAbstractButton {
public:
    TabButton(const QString &label, QWidget *parent) : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setAutoExclusive(false);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        new PointingCursor(*this);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font(true));
        return QSizeF(std::ceil(metrics.horizontalAdvance(text())), std::ceil(metrics.height()) + labelGap + underlineHeight).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font(isChecked()));
        painter.setPen(isChecked() ? PanelInk::primary() : PanelInk::tertiary());
        const QRectF label(0, 0, width(), height() - labelGap - underlineHeight);
        painter.drawText(label, Qt::AlignCenter, text());
        if (isChecked())
            painter.fillPath(PanelShape::capsule(QRectF(0, height() - underlineHeight, width(), underlineHeight)), PanelInk::accent());
    }

private:
    static QFont font(bool selected) { return PanelText::font(12.5, selected ? QFont::Medium : QFont::Normal); }
};

} // namespace

DevToolsPanelView::DevToolsPanelView(DevToolsServices services, PanelPresentation &presentation, QWidget *parent)
    : QWidget(parent), m_services(services), m_presentation(presentation)
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks on the background or a button leave the focus where it is; only a show or a tab
    // change hands it to the root.
    setFocusPolicy(Qt::NoFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    // The tabs and the tool fade together when the tab changes; the title stays.
    auto *body = new QWidget(this);
    m_toolColumn = new QVBoxLayout(body);
    m_toolColumn->setContentsMargins(0, 0, 0, 0);
    m_toolColumn->setSpacing(0);
    m_toolColumn->addWidget(tabBar());
    column->addWidget(body, 1);
    m_tabFade = new CrossfadeOverlay(*body, services.scheduler, {});
    selectTab(Tab::json);
    connect(&presentation, &PanelPresentation::visibleChanged, this, [this](bool visible) {
        if (!visible)
            m_tabFade->finish();
        if (auto *time = qobject_cast<TimestampToolView *>(m_tool))
            time->setPanelVisible(visible);
    });
}

QWidget *DevToolsPanelView::header()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 13, 14, 13);
    row->addWidget(new PanelLabel(L("devtools.title"), PanelText::font(13.5, QFont::Medium), PanelInk::primary(), box));
    row->addStretch(1);
    row->addWidget(new PanelLabel(LauncherModifier::chordHint(LauncherModifier::rightOption, QStringLiteral("T")), PanelText::font(10.5, QFont::Normal), PanelInk::white(0.3), box));
    return box;
}

QWidget *DevToolsPanelView::tabBar()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 12);
    row->setSpacing(22);
    for (const Tab tab : allCases<Tab>()) {
        auto *button = new TabButton(L(QStringLiteral("devtools.tab.") + rawValue(tab)), box);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        row->addWidget(button);
        m_tabButtons << button;
    }
    row->addStretch(1);
    return box;
}

QAbstractButton &DevToolsPanelView::tabButton(Tab tab) const
{
    return *m_tabButtons.at(int(tab));
}

QWidget *DevToolsPanelView::makeTool(Tab tab)
{
    switch (tab) {
    case Tab::json: return new JSONToolView(m_services, this);
    case Tab::time: return new TimestampToolView(m_services, m_presentation.visible(), this);
    case Tab::qr: return new QRToolView(m_services, this);
    case Tab::crypto: return new CryptoToolView(m_services, this);
    case Tab::color: return new ColorToolView(m_services, this);
    }
    return nullptr;
}

void DevToolsPanelView::selectTab(Tab tab)
{
    if (m_tool && tab == m_tab)
        return;
    const bool fade = m_tool && m_presentation.visible();
    if (fade)
        m_tabFade->capture();
    // The tool of the tab left goes with all of its state.
    m_tab = tab;
    for (const Tab each : allCases<Tab>())
        tabButton(each).setChecked(each == tab);
    delete m_tool;
    m_tool = makeTool(tab);
    m_toolColumn->addWidget(m_tool, 1);
    takeFocus();
    if (fade)
        m_tabFade->run(PanelTween::Curve::easeOut(tabChangeDuration));
}

void DevToolsPanelView::takeOver(const DevToolsPanelView &previous)
{
    selectTab(previous.tab());
    const auto *from = qobject_cast<const JSONToolView *>(previous.toolView());
    auto *to = qobject_cast<JSONToolView *>(m_tool);
    if (from && to)
        to->editor().setText(from->editor().text());
}

bool DevToolsPanelView::isChangingTab() const
{
    return m_tabFade->isRunning();
}

// Tab goes round the shown tool's text fields, past the last one to the first: the card's
// graphics proxy would otherwise leave the focus on the last.
bool DevToolsPanelView::focusNextPrevChild(bool next)
{
    QList<QWidget *> fields;
    for (QWidget *each = m_tool->nextInFocusChain(); each != m_tool && m_tool->isAncestorOf(each); each = each->nextInFocusChain())
        if ((each->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && each->isVisibleTo(m_tool) && each->isEnabled())
            fields << each;
    if (fields.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const qsizetype at = fields.indexOf(window()->focusWidget());
    const qsizetype count = fields.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    fields[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DevToolsPanelView::takeFocus()
{
    setFocus(Qt::OtherFocusReason);
}

} // namespace tavrix
