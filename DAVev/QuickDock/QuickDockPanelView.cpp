#include "DAVev/QuickDock/QuickDockPanelView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrix {

namespace {

QColor accent()
{
    return PanelInk::rgb(0.62, 0.7, 1);
}

// The capsule that ends edit mode.
class DoneButton final : public QAbstractButton {
public:
    explicit DoneButton(QWidget *parent) : QAbstractButton(parent)
    {
        setText(L(QStringLiteral("dock.done")));
        setFont(PanelText::font(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSizeF(metrics.horizontalAdvance(text()) + 2 * 12, metrics.height() + 2 * 5).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PanelInk::withOpacity(PanelInk::accent(), 0.16));
        painter.drawPath(PanelShape::capsule(rect()));
        painter.setPen(accent());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

QuickDockPanelView::QuickDockPanelView(QuickDockKind kind, QuickDockGrid::FaceProvider faces, platform::Scheduler &scheduler,
                                       QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(kind));

    m_grid = new QuickDockGrid(std::move(faces), scheduler);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->setWidget(m_grid);
    m_grid->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    m_scroll->installEventFilter(this);

    const QString emptyKey = kind == QuickDockKind::apps ? QStringLiteral("appdock.empty") : QStringLiteral("folderdock.empty");
    m_empty = new PanelLabel(L(emptyKey), PanelText::font(13, QFont::Normal), PanelInk::tertiary(), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(40, 0, 40, 0);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(m_grid, &QuickDockGrid::editingChanged, this, &QuickDockPanelView::showEditing);
    showEditing(false);
}

QWidget *QuickDockPanelView::header(QuickDockKind kind)
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 15, 18, 8);
    row->setSpacing(0);
    const QString titleKey = kind == QuickDockKind::apps ? QStringLiteral("feature.appDock") : QStringLiteral("feature.folderDock");
    row->addWidget(new PanelLabel(L(titleKey), PanelText::font(14.5, QFont::DemiBold), PanelInk::primary(), bar), 0,
                   Qt::AlignVCenter);
    row->addStretch(1);
    auto *done = new DoneButton(bar);
    connect(done, &QAbstractButton::clicked, this, [this] { m_grid->setEditing(false); });
    m_done = done;
    row->addWidget(done, 0, Qt::AlignVCenter);
    m_hint = new PanelLabel(keyHint(kind), PanelText::font(11, QFont::Normal), PanelInk::white(0.3), bar);
    row->addWidget(m_hint, 0, Qt::AlignVCenter);
    return bar;
}

QString QuickDockPanelView::keyHint(QuickDockKind kind)
{
    return LauncherModifier::chordHint(kind == QuickDockKind::apps ? LauncherModifier::leftOption : LauncherModifier::rightOption,
                                       QStringLiteral("`"));
}

void QuickDockPanelView::setItems(const QList<QuickDockItem> &items)
{
    m_grid->setItems(items);
    m_empty->setVisible(items.isEmpty());
}

void QuickDockPanelView::showEditing(bool editing)
{
    m_done->setVisible(editing);
    m_hint->setVisible(!editing);
}

bool QuickDockPanelView::eventFilter(QObject *watched, QEvent *event)
{
    // The note lies over the grid area whatever its size.
    if (watched == m_scroll && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        m_empty->setGeometry(m_scroll->geometry());
        m_empty->raise();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrix
