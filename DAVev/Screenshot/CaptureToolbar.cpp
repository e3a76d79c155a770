#include "DAVev/Screenshot/CaptureToolbar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Screenshot/CaptureToolState.h"
#include "DAVev/Screenshot/ColorBoard.h"
#include "DAVev/Screenshot/SwatchButton.h"
#include "DAVev/Screenshot/ThicknessButton.h"
#include "DAVev/Screenshot/ToolbarButtonStyle.h"
#include "DAVev/Screenshot/ToolbarCard.h"
#include "Platform/Desktop/OpaqueOutline.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Runtime/Scheduler.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>

namespace tavrix {

namespace {

constexpr double rowSpacing = 4;
constexpr double longBarSpacing = 10;

// The colour board's popup: closing it for any reason reports once.
class ColorBoardPopup : public QWidget {
public:
    ColorBoardPopup(std::function<void(const RGBAColor &)> onPick, std::function<void()> onHidden, QWidget *parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
          m_onHidden(std::move(onHidden))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ColorBoard(std::move(onPick), this));
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        m_outline.set(PanelShape::continuousRect(QRectF(rect()), ToolbarCard::radius), ToolbarCard::opaqueGlass());
        m_outline.decide();
        QWidget::showEvent(event);
    }
    void paintEvent(QPaintEvent *event) override { m_outline.paintGround(event->region()); }
    void hideEvent(QHideEvent *) override
    {
        if (auto hidden = std::exchange(m_onHidden, nullptr))
            hidden();
    }

private:
    std::function<void()> m_onHidden;
    // Where nothing translucent shows, the board's window is cut to its rounded card.
    platform::OpaqueOutline m_outline{*this};
};

int signatureOf(CaptureTool tool)
{
    const CaptureToolTraits traits = CaptureToolTraits::of(tool);
    if (CaptureToolTraits::isLongShot(tool))
        return 1;
    if (!traits.supportsColor)
        return 0;
    return 2 + (traits.supportsThickness ? 1 : 0) + (traits.supportsFill ? 2 : 0);
}

} // namespace

CaptureToolbar::CaptureToolbar(CaptureToolState &state, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_state(state), m_scheduler(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // What else shows on the window (the buttons' hover labels) joins its outline.
    if (parent)
        window()->installEventFilter(this);
    buildMainRow();
    toolChanged();
    m_progress = 1;
    m_ticker.cancel();
    placeCards();
    connect(&state, &CaptureToolState::toolChanged, this, &CaptureToolbar::toolChanged);
    for (auto signal : {&CaptureToolState::thicknessChanged, &CaptureToolState::widthChanged,
                        &CaptureToolState::colorChanged, &CaptureToolState::fillModeChanged})
        connect(&state, signal, this, &CaptureToolbar::refreshSelection);
}

CaptureToolbar::~CaptureToolbar()
{
    m_ticker.cancel();
    delete m_colorBoard;
}

CaptureToolbar::SecondCard CaptureToolbar::secondCardFor(const CaptureToolState &state)
{
    if (CaptureToolTraits::isLongShot(state.tool()))
        return SecondCard::longShot;
    return CaptureToolTraits::of(state.tool()).supportsColor ? SecondCard::options : SecondCard::none;
}

ToolbarButton *CaptureToolbar::addButton(ToolbarCard &card, const QString &symbol, const QString &label,
                                         std::function<void()> action, std::function<bool()> selected)
{
    auto *button = new ToolbarButton(symbol, label, std::move(action), m_scheduler, &card);
    card.row()->addWidget(button, 0, Qt::AlignVCenter);
    if (selected)
        m_selections.push_back({button, std::move(selected)});
    return button;
}

void CaptureToolbar::buildMainRow()
{
    m_main = new ToolbarCard(rowSpacing, this);
    CaptureToolState &state = m_state;
    for (const auto &[tool, raw] : RawValues<CaptureTool>::cases) {
        const CaptureTool chosen = tool;
        addButton(*m_main, QString::fromLatin1(CaptureToolTraits::of(tool).systemImage), CaptureToolTraits::label(tool),
                  [&state, chosen] { state.setTool(chosen); }, [&state, chosen] { return state.tool() == chosen; });
    }
    m_main->addDivider();
    addButton(*m_main, QStringLiteral("text.viewfinder"), L10n::string(QStringLiteral("capture.tool.ocr")),
              [&state] { CaptureToolState::run(state.onOCR); });
    addButton(*m_main, QStringLiteral("arrow.uturn.backward"), L10n::string(QStringLiteral("common.undo")),
              [&state] { state.undo(); });
    addButton(*m_main, QStringLiteral("trash"), L10n::string(QStringLiteral("common.clear")), [&state] { state.clear(); });
    m_main->addDivider();
    addButton(*m_main, QStringLiteral("doc.on.doc"), L10n::string(QStringLiteral("common.copy")),
              [&state] { CaptureToolState::run(state.onCopy); });
    addButton(*m_main, QStringLiteral("square.and.arrow.down"), L10n::string(QStringLiteral("common.save")),
              [&state] { CaptureToolState::run(state.onSave); });
    addButton(*m_main, QStringLiteral("shareplay"), L10n::string(QStringLiteral("airdrop.title")),
              [&state] { CaptureToolState::run(state.onAirDrop); });
    m_main->adjustSize();
}

void CaptureToolbar::addOptions(ToolbarCard &card)
{
    CaptureToolState &state = m_state;
    const CaptureToolTraits traits = CaptureToolTraits::of(state.tool());
    if (traits.supportsThickness) {
        for (const auto &[thickness, raw] : RawValues<StrokeThickness>::cases) {
            const StrokeThickness chosen = thickness;
            auto *button = new ThicknessButton(chosen, [&state, chosen] { state.setThickness(chosen); }, m_scheduler, &card);
            card.row()->addWidget(button, 0, Qt::AlignVCenter);
            m_selections.push_back({button, [&state, chosen] { return state.thickness() == chosen; }});
        }
        card.addDivider();
    }
    if (traits.supportsFill) {
        addButton(card, QStringLiteral("square"), L10n::string(QStringLiteral("capture.tool.stroke")),
                  [&state] { state.setFillMode(false); }, [&state] { return !state.fillMode(); });
        addButton(card, QStringLiteral("square.fill"), L10n::string(QStringLiteral("capture.tool.fill")),
                  [&state] { state.setFillMode(true); }, [&state] { return state.fillMode(); });
        card.addDivider();
    }
    for (const RGBAColor &colour : RGBAColor::palette) {
        auto *swatch = new SwatchButton(colour, [&state, colour] { state.pickColor(colour); }, m_scheduler, &card);
        card.row()->addWidget(swatch, 0, Qt::AlignVCenter);
        m_selections.push_back({swatch, [&state, colour] { return state.color() == colour; }});
    }
    m_moreColors = addButton(card, QStringLiteral("paintpalette"), L10n::string(QStringLiteral("capture.tool.moreColors")),
                             [this] { setShowColorBoard(!showColorBoard()); });
}

void CaptureToolbar::addLongBar(ToolbarCard &card)
{
    card.row()->setSpacing(int(longBarSpacing - 2 * ToolbarButtonStyle::overhang));
    auto *symbol = new QLabel(&card);
    symbol->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("scroll"), 16, PanelInk::secondary(),
                                                            devicePixelRatioF())));
    auto *hint = new QLabel(L10n::string(QStringLiteral("capture.long.hint")), &card);
    hint->setFont(PanelText::font(12, QFont::Normal));
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, PanelInk::secondary());
    hint->setPalette(palette);
    card.row()->addWidget(symbol, 0, Qt::AlignVCenter);
    card.row()->addWidget(hint, 0, Qt::AlignVCenter);
    card.addDivider();
    CaptureToolState &state = m_state;
    card.row()->addWidget(new PanelPrimaryButton(L10n::string(QStringLiteral("common.start")), std::nullopt,
                                                 PanelInk::accent(), PanelInk::primary(),
                                                 [&state] { CaptureToolState::run(state.onStartLong); }, m_scheduler, &card),
                          0, Qt::AlignVCenter);
}

ToolbarCard *CaptureToolbar::buildSecondCard()
{
    const SecondCard kind = secondCardFor(m_state);
    if (kind == SecondCard::none)
        return nullptr;
    // The card lives in a holder that fades, since the card's own effect is its shadow.
    auto *holder = new QWidget(this);
    auto *card = new ToolbarCard(rowSpacing, holder);
    if (kind == SecondCard::options)
        addOptions(*card);
    else
        addLongBar(*card);
    card->adjustSize();
    holder->resize(card->size());
    holder->setGraphicsEffect(new QGraphicsOpacityEffect(holder));
    // It starts its slide under the main row: shown on top there, it would take the hover of
    // the pointer resting on a main row button.
    holder->lower();
    holder->show();
    m_entering = holder;
    return card;
}

void CaptureToolbar::toolChanged()
{
    const int signature = signatureOf(m_state.tool());
    if (signature != m_secondSignature) {
        m_secondSignature = signature;
        setShowColorBoard(false);
        delete m_leaving;
        m_leaving = m_entering;
        m_second = buildSecondCard();
        m_startedAt = m_scheduler.now();
        m_progress = 0;
        m_ticker.cancel();
        m_ticker = m_scheduler.every(PanelPop::frameInterval, [this] { tick(); });
        placeCards();
        updateGeometry();
    }
    refreshSelection();
}

void CaptureToolbar::tick()
{
    const double elapsed = m_scheduler.now() - m_startedAt;
    m_progress = PanelPop::easeOutProgress(elapsed, transition);
    if (elapsed >= transition - PanelPop::timeTolerance) {
        m_progress = 1;
        m_ticker.cancel();
        delete m_leaving;
    }
    placeCards();
}

void CaptureToolbar::placeCards()
{
    m_main->move(0, 0);
    const double home = m_main->height() + stackSpacing;
    // Cards slide between the top edge and their place under the main row.
    const auto place = [home](QWidget *holder, double shown) {
        if (!holder)
            return;
        holder->move(0, int(std::round(home * shown)));
        auto *fade = static_cast<QGraphicsOpacityEffect *>(holder->graphicsEffect());
        fade->setOpacity(shown);
        // Qt cannot paint the card's shadow inside another effect: a card at rest paints without the fade.
        fade->setEnabled(shown < 1);
        holder->lower();
    };
    place(m_leaving, 1 - m_progress);
    place(m_entering, m_progress);
    outlineWindow();
}

void CaptureToolbar::outlineWindow()
{
    auto *bar = qobject_cast<platform::OverrideRedirectWindow *>(window());
    if (!bar)
        return;
    QPainterPath outline;
    // A hover label laid over a card is in the window with it, not cut out of both.
    outline.setFillRule(Qt::WindingFill);
    for (const QWidget *card : {static_cast<QWidget *>(m_main), m_leaving.data(), m_entering.data()})
        if (card && card->isVisibleTo(bar))
            outline.addPath(PanelShape::continuousRect(QRectF(card->mapTo(bar, QPoint(0, 0)), QSizeF(card->size())), ToolbarCard::radius));
    // The buttons' hover labels lie on the window beside the toolbar, below its cards.
    for (const QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != this && child->isVisibleTo(bar))
            outline.addPath(PanelShape::capsule(QRectF(child->geometry())));
    bar->setOutline(outline.simplified(), ToolbarCard::opaqueGlass());
}

bool CaptureToolbar::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        if (watched != window())
            outlineWindow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QSize CaptureToolbar::sizeHint() const
{
    QSize size = m_main->sizeHint();
    if (m_second) {
        size.setWidth(std::max(size.width(), m_second->width()));
        size.setHeight(size.height() + int(stackSpacing) + m_second->height());
    }
    size.setHeight(size.height() + int(bottomPadding));
    return size;
}

void CaptureToolbar::refreshSelection()
{
    std::erase_if(m_selections, [](const Selection &selection) { return !selection.control; });
    for (const Selection &selection : m_selections)
        selection.control->setSelected(selection.selected());
}

void CaptureToolbar::setShowColorBoard(bool show)
{
    if (show == showColorBoard() || (show && !m_moreColors))
        return;
    if (!show) {
        m_colorBoard->close();
        return;
    }
    const QPointer self(this);
    auto *popup = new ColorBoardPopup(
        [self](const RGBAColor &colour) {
            if (!self)
                return;
            self->m_state.pickColor(colour);
            self->setShowColorBoard(false);
        },
        [self] {
            if (!self || !self->m_colorBoard)
                return;
            self->m_colorBoard->deleteLater();
            self->m_colorBoard.clear();
            if (self->onColorBoardClosed)
                self->onColorBoardClosed();
        },
        this);
    popup->adjustSize();
    // Below the button, centred on it.
    const QPoint anchor = m_moreColors->mapToGlobal(QPoint(m_moreColors->width() / 2, m_moreColors->height()));
    popup->move(anchor.x() - popup->width() / 2, anchor.y());
    m_colorBoard = popup;
    popup->show();
}

} // namespace tavrix
