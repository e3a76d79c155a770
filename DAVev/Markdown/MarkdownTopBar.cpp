#include "DAVev/Markdown/MarkdownTopBar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/InstantTooltip.h"
#include "DAVev/Markdown/MDModeSwitch.h"
#include "DAVev/Markdown/MDPopover.h"
#include "DAVev/Markdown/MDToolButton.h"
#include "DAVev/Markdown/MarkdownModel.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/MarkdownSettingsView.h"
#include "DAVev/Markdown/ToolHover.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace tavrix {

namespace {

constexpr MDToolButton::Style barButton{28, 26, 7, false};

QString text(const QString &key)
{
    return L10n::string(key);
}

} // namespace

MarkdownTopBar::MarkdownTopBar(MarkdownModel &model, MarkdownSettings &settings, platform::Scheduler &scheduler, MarkdownEditorActions actions,
                               MDDisplayMode mode, QWidget *parent)
    : QWidget(parent), m_model(model), m_settings(settings), m_scheduler(scheduler), m_actions(std::move(actions))
{
    QFont font = this->font();
    font.setPixelSize(14);
    setFont(font);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(5);
    m_new = addButton(QStringLiteral("doc.badge.plus"), QStringLiteral("md.new"), QKeySequence(Qt::CTRL | Qt::Key_N),
                      [this] { m_actions.onNew(); });
    m_open = addButton(QStringLiteral("folder"), QStringLiteral("md.open"), QKeySequence(Qt::CTRL | Qt::Key_O),
                       [this] { m_actions.onOpen(); });
    m_save = addButton(QStringLiteral("square.and.arrow.down"), QStringLiteral("common.save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                       [this] { m_actions.onSave(); });
    addDivider();
    addExportMenu();
    m_toc = addButton(QStringLiteral("sidebar.left"), QStringLiteral("md.toc"), {},
                      [this] { m_settings.setShowTOC(!m_settings.showTOC()); });
    row->addSpacing(10);
    addTitle();
    row->addSpacing(10);
    addAppearance();
    addDivider();
    m_modes = new MDModeSwitch(scheduler, mode, this);
    connect(m_modes, &MDModeSwitch::chosen, this, &MarkdownTopBar::modeChosen);
    row->addWidget(m_modes);

    connect(&m_model, &MarkdownModel::changed, this, &MarkdownTopBar::refresh);
    connect(&m_settings, &MarkdownSettings::showTOCChanged, this, &MarkdownTopBar::refresh);
    refresh();
}

MDToolButton *MarkdownTopBar::addButton(const QString &symbol, const QString &key, const QKeySequence &shortcut,
                                        std::function<void()> action)
{
    auto *button = new MDToolButton(barButton, symbol, m_scheduler, this);
    button->setObjectName(key);
    new InstantTooltip(*button, text(key));
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    if (!shortcut.isEmpty()) {
        auto *key = new QAction(button);
        key->setShortcut(shortcut);
        key->setShortcutContext(Qt::WindowShortcut);
        // The shortcut is the button's: a disabled button ignores it.
        connect(key, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        button->addAction(key);
    }
    layout()->addWidget(button);
    return button;
}

void MarkdownTopBar::addDivider()
{
    auto *rule = new QWidget(this);
    rule->setFixedSize(1, 16);
    rule->setAutoFillBackground(true);
    QPalette ink = rule->palette();
    ink.setColor(QPalette::Window, QColor(255, 255, 255, 20));
    rule->setPalette(ink);
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->addSpacing(3);
    row->addWidget(rule);
    row->addSpacing(3);
}

void MarkdownTopBar::addExportMenu()
{
    m_export = new QToolButton(this);
    m_export->setObjectName(QStringLiteral("md.export"));
    m_export->setAutoRaise(true);
    m_export->setFixedSize(28, 26);
    m_export->setPopupMode(QToolButton::InstantPopup);
    m_export->setStyleSheet(QStringLiteral("QToolButton{border:none;} QToolButton::menu-indicator{image:none;width:0;}"));
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(0.6);
    m_export->setIcon(QIcon(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("square.and.arrow.up"), 15, ink, devicePixelRatioF()))));
    new ToolHover(*m_export, 7, m_scheduler);
    new InstantTooltip(*m_export, text(QStringLiteral("md.export")));
    auto *menu = new QMenu(m_export);
    menu->setPalette(PanelInk::darkPalette());
    const std::pair<const char *, MarkdownExportFormat> items[] = {
        {"md.export.html", MarkdownExportFormat::html},
        {"md.export.pdf", MarkdownExportFormat::pdf},
        {"md.export.png", MarkdownExportFormat::png},
    };
    for (const auto &[key, format] : items)
        menu->addAction(text(QString::fromLatin1(key)), this, [this, format = format] { m_actions.onExport(format); });
    m_export->setMenu(menu);
    layout()->addWidget(m_export);
}

void MarkdownTopBar::addTitle()
{
    m_titleBox = new QWidget(this);
    m_titleBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *box = new QHBoxLayout(m_titleBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(7);
    m_dot = new QWidget(m_titleBox);
    m_dot->setFixedSize(5, 5);
    m_dot->setObjectName(QStringLiteral("md.dirtyDot"));
    m_dot->setStyleSheet(QStringLiteral("background: rgba(242, 204, 107, 230); border-radius: 2px;"));
    m_title = new QLabel(m_titleBox);
    QFont font = m_title->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    m_title->setFont(font);
    m_title->setForegroundRole(QPalette::PlaceholderText);
    box->addStretch(1);
    box->addWidget(m_dot);
    box->addWidget(m_title);
    box->addStretch(1);
    m_titleBox->installEventFilter(this);
    layout()->addWidget(m_titleBox);
}

void MarkdownTopBar::addAppearance()
{
    m_appearance = new QToolButton(this);
    m_appearance->setObjectName(QStringLiteral("md.appearance"));
    m_appearance->setAutoRaise(true);
    m_appearance->setFixedSize(32, 26);
    m_appearance->setText(QStringLiteral("Aa"));
    QFont font = m_appearance->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    m_appearance->setFont(font);
    m_appearance->setStyleSheet(QStringLiteral("QToolButton{border:none;color:#ffffff;}"));
    new ToolHover(*m_appearance, 7, m_scheduler);
    new InstantTooltip(*m_appearance, text(QStringLiteral("md.appearance")));
    connect(m_appearance, &QToolButton::clicked, this, &MarkdownTopBar::toggleAppearance);
    layout()->addWidget(m_appearance);
}

void MarkdownTopBar::toggleAppearance()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    m_popover = new MDPopover(new MarkdownSettingsView(m_settings), window());
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover->popUpUnder(*m_appearance);
}

QString MarkdownTopBar::fullTitle() const
{
    const QString file = m_model.currentFile();
    return file.isEmpty() ? text(QStringLiteral("md.untitled")) : QFileInfo(file).fileName();
}

void MarkdownTopBar::refresh()
{
    m_save->setEnabled(m_model.currentFile().isEmpty() || m_model.isDirty());
    m_toc->setActive(m_settings.showTOC());
    m_dot->setVisible(m_model.isDirty());
    const int room = m_titleBox->width() - (m_model.isDirty() ? m_dot->width() + 7 : 0);
    m_title->setText(m_title->fontMetrics().elidedText(fullTitle(), Qt::ElideMiddle, std::max(0, room)));
}

bool MarkdownTopBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleBox && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void MarkdownTopBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(255, 255, 255, 5));
}

} // namespace tavrix
