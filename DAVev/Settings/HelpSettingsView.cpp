#include "DAVev/Settings/HelpSettingsView.h"

#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Help/HelpGuide.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Panel/LayoutReset.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

const QColor chipInk = PanelInk::rgb(0.80, 0.84, 1.00);

// The whole row, on its rounded fill and border; brighter while open.
class HelpRow : public QWidget {
public:
    HelpRow(bool open, QWidget *parent = nullptr) : QWidget(parent), m_open(open) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(rect(), 12), PanelInk::white(m_open ? 0.05 : 0.03));
        PanelShape::strokeInside(painter, rect(), 12, m_open ? PanelInk::rgb(0.43, 0.62, 1.00, 0.28) : PanelInk::white(0.06));
    }

private:
    bool m_open;
};

// The row's header: tile, title, chip and chevron; the whole rectangle takes the click.
class HelpHeader : public QAbstractButton {
public:
    HelpHeader(const HelpEntry &entry, QString chip, bool open, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_entry(entry), m_chip(std::move(chip)), m_open(open)
    {
        setText(L10n::string(entry.titleKey));
        setAccessibleName(text());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {400, 11 + 30 + 11}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double ratio = devicePixelRatioF();
        const QRectF content = QRectF(rect()).adjusted(13, 11, -13, -11);
        const QRectF tile(content.left(), content.center().y() - 15, 30, 30);
        painter.fillPath(PanelShape::continuousRect(tile, 8), m_entry.color);
        painter.drawImage(QRectF(tile.center().x() - 7.5, tile.center().y() - 7.5, 15, 15), SymbolIcon::render(m_entry.icon, 15, Qt::white, ratio));

        const QRectF chevron(content.right() - 12, content.center().y() - 6, 12, 12);
        painter.drawImage(chevron, SymbolIcon::render(m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 12,
                                                      PanelInk::white(m_open ? 0.70 : 0.35), ratio));
        double right = chevron.left() - 12;
        if (!m_chip.isEmpty()) {
            const QFont font = PanelText::monospace(11.5, QFont::Normal);
            const QFontMetricsF metrics(font);
            const QSizeF size(metrics.horizontalAdvance(m_chip) + 16, metrics.height() + 6);
            const QRectF chip(right - size.width(), content.center().y() - size.height() / 2, size.width(), size.height());
            painter.fillPath(PanelShape::continuousRect(chip, 6), PanelInk::white(0.08));
            painter.setFont(font);
            painter.setPen(chipInk);
            painter.drawText(chip, Qt::AlignCenter, m_chip);
            right = chip.left() - 8;
        }
        const QRectF title(tile.right() + 12, content.top(), std::max(0.0, right - tile.right() - 12), content.height());
        painter.setFont(PanelText::font(14, QFont::Medium));
        painter.setPen(Qt::white);
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(title.width())));
    }

private:
    HelpEntry m_entry;
    QString m_chip;
    bool m_open;
};

} // namespace

HelpSettingsView::HelpSettingsView(BindingStore &left, BindingStore &right, HotkeyPreferences &hotkeyPrefs, LocalizationManager &loc,
                                   QWidget *parent)
    : QWidget(parent), m_left(left), m_right(right), m_hotkeyPrefs(hotkeyPrefs), m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("settings.page.help"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    column->addStretch();
    rebuild();
    connect(&left, &BindingStore::bindingsChanged, this, &HelpSettingsView::rebuild);
    connect(&right, &BindingStore::bindingsChanged, this, &HelpSettingsView::rebuild);
    connect(&hotkeyPrefs, &HotkeyPreferences::globalArrowShortcutsChanged, this, &HelpSettingsView::rebuild);
    connect(&loc, &LocalizationManager::languageChanged, this, &HelpSettingsView::rebuild);
}

void HelpSettingsView::toggle(const QString &id)
{
    if (m_expanded == id)
        m_expanded.reset();
    else
        m_expanded = id;
    rebuild();
}

// Nothing is cached: every redraw reads the bindings and the preference as they are now.
void HelpSettingsView::rebuild()
{
    LayoutReset::clear(*m_rows);
    auto *header = new QWidget;
    auto *titles = new QVBoxLayout(header);
    titles->setContentsMargins(0, 0, 0, 18 - m_rows->spacing());
    titles->setSpacing(5);
    titles->addWidget(new PanelLabel(L10n::string(QStringLiteral("help.title")), PanelText::font(20, QFont::DemiBold), Qt::white));
    titles->addWidget(new PanelLabel(L10n::string(QStringLiteral("help.subtitle")), PanelText::font(13, QFont::Normal), PanelInk::white(0.5)));
    m_rows->addWidget(header);
    for (const HelpEntry &entry : HelpGuide::entries())
        m_rows->addWidget(row(entry));
}

QWidget *HelpSettingsView::row(const HelpEntry &entry)
{
    const bool open = m_expanded == entry.id;
    auto *frame = new HelpRow(open);
    frame->setObjectName(QStringLiteral("help.row.") + entry.id);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString chip = HelpGuide::displayedHotkey(entry, m_left.bindings(), m_right.bindings(), m_hotkeyPrefs.globalArrowShortcuts());
    auto *header = new HelpHeader(entry, chip, open);
    header->setObjectName(QStringLiteral("help.header.") + entry.id);
    header->setProperty("chip", chip);
    connect(header, &QAbstractButton::clicked, this, [this, id = entry.id] { toggle(id); });
    column->addWidget(header);
    if (open) {
        auto *detail = new PanelLabel(L10n::string(entry.detailKey), PanelText::font(13, QFont::Normal), PanelInk::white(0.62));
        detail->setObjectName(QStringLiteral("help.detail"));
        detail->setWordWrap(true);
        detail->setContentsMargins(55, 0, 14, 13);
        column->addWidget(detail);
    }
    return frame;
}

QWidget *HelpSettingsView::header(const QString &id) const
{
    return findChild<QWidget *>(QStringLiteral("help.header.") + id);
}

QString HelpSettingsView::chip(const QString &id) const
{
    const QWidget *found = header(id);
    return found ? found->property("chip").toString() : QString();
}

QString HelpSettingsView::explanation(const QString &id) const
{
    const QWidget *frame = findChild<QWidget *>(QStringLiteral("help.row.") + id);
    const auto *detail = frame ? frame->findChild<QLabel *>(QStringLiteral("help.detail")) : nullptr;
    return detail ? detail->text() : QString();
}

} // namespace tavrix
