#include "App/MenuContent.h"

#include "App/MenuRow.h"
#include "App/UpdaterController.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/LoginItemManager.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr int padding = 6;
constexpr int rowSpacing = 1;
constexpr int dividerPadding = 4;

// The platform's hairline between groups of rows.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1 + 2 * dividerPadding); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, dividerPadding, width(), 1), palette().color(QPalette::Mid));
    }
};

} // namespace

MenuContent::MenuContent(Commands commands, LoginItemManager &loginItem, UpdaterController &updater,
                         LocalizationManager &localization, platform::Scheduler &scheduler,
                         std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
    , m_commands(std::move(commands))
    , m_loginItem(loginItem)
    , m_updater(updater)
    , m_scheduler(scheduler)
    , m_onDismiss(std::move(onDismiss))
{
    setFixedWidth(cardWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(rowSpacing);
    stack->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    addRow(QStringLiteral("macwindow"), QStringLiteral("menu.togglePanel"), dismissingThen(m_commands.togglePanel));
    addDivider();
    addRow(QStringLiteral("gearshape"), QStringLiteral("menu.settings"), dismissingThen(m_commands.openSettings));
    if (m_updater.controller()) {
        m_updateRow = addRow(QStringLiteral("arrow.down.circle"), QStringLiteral("menu.checkUpdates"),
                             dismissingThen(m_commands.checkForUpdates));
        m_updateRow->setBadge(m_updater.updateAvailable());
        connect(&m_updater, &UpdaterController::updateAvailableChanged, m_updateRow, &MenuRow::setBadge);
    }
    m_loginRow = addRow(QStringLiteral("power"), QStringLiteral("menu.launchAtLogin"), [this] { m_loginItem.toggle(); });
    m_loginRow->setChecked(m_loginItem.isEnabled());
    connect(&m_loginItem, &LoginItemManager::isEnabledChanged, m_loginRow, &MenuRow::setChecked);
    addRow(QStringLiteral("exclamationmark.bubble"), QStringLiteral("menu.feedback"),
           dismissingThen(m_commands.showFeedback));
    addDivider();
    addRow(QStringLiteral("xmark.circle"), QStringLiteral("menu.quit"), m_commands.quit);

    fitWidth();
    connect(&localization, &LocalizationManager::languageChanged, this, &MenuContent::retitle);
}

MenuRow *MenuContent::addRow(const QString &icon, const QString &titleKey, std::function<void()> onClick)
{
    MenuRow::Model model{icon, L(titleKey), std::nullopt, false, titleKey == QLatin1String("menu.quit")};
    auto *row = new MenuRow(std::move(model), m_scheduler, &platform::DesktopSettings::reduceMotion, this);
    connect(row, &MenuRow::clicked, this, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    layout()->addWidget(row);
    m_rows << row;
    m_titleKeys << titleKey;
    return row;
}

void MenuContent::addDivider()
{
    auto *divider = new Divider(this);
    layout()->addWidget(divider);
    m_dividers << divider;
}

std::function<void()> MenuContent::dismissingThen(std::function<void()> action)
{
    return [this, action = std::move(action)] {
        if (m_onDismiss)
            m_onDismiss();
        m_scheduler.post([action] {
            if (action)
                action();
        });
    };
}

void MenuContent::retitle()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setTitle(L(m_titleKeys[i]));
    fitWidth();
}

// Every row as wide as the widest title needs; the card's own width at least.
void MenuContent::fitWidth()
{
    int rowWidth = cardWidth - 2 * padding;
    for (const MenuRow *row : std::as_const(m_rows))
        rowWidth = std::max(rowWidth, row->minimumSizeHint().width());
    for (MenuRow *row : std::as_const(m_rows))
        row->setFixedWidth(rowWidth);
    for (QWidget *divider : std::as_const(m_dividers))
        divider->setFixedWidth(rowWidth);
    setFixedWidth(rowWidth + 2 * padding);
}

} // namespace tavrix
