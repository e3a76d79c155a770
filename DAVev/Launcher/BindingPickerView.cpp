#include "DAVev/Launcher/BindingPickerView.h"

#include "DAVev/Binding/KeyCode.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/DesktopEntry.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Launcher/FeatureCatalog.h"
#include "DAVev/Panel/FileIcon.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelFileDialog.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace tavrix {

namespace {

constexpr int rowRole = Qt::UserRole + 1;
const QColor webColour = QColor::fromRgbF(0.58f, 0.35f, 0.92f);

QString text(const char *key)
{
    return L10n::string(QString::fromLatin1(key));
}

QString format(const char *key, const QString &argument)
{
    return L(QString::fromLatin1(key), argument);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

QIcon symbol(const QString &name, const QColor &colour)
{
    return QIcon(QPixmap::fromImage(SymbolIcon::render(name, 22, colour, 2)));
}

// One category of the root menu: a coloured tile, a title with its description and a chevron
// (or an arrow for categories that act at once).
class CategoryRow : public QAbstractButton {
public:
    CategoryRow(QColor colour, QString icon, QString title, QString subtitle, bool isLeaf, QWidget *parent)
        : QAbstractButton(parent), m_colour(colour), m_icon(std::move(icon)), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
          m_isLeaf(isLeaf)
    {
        setText(m_title);
        setMinimumHeight(64);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        QColor wash = primary;
        wash.setAlphaF(underMouse() ? 0.09f : 0.04f);
        const QRectF frame(rect());
        painter.fillPath(PanelShape::continuousRect(frame, 14), wash);

        const QRectF tile(14, (frame.height() - 42) / 2, 42, 42);
        QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
        QColor faded = m_colour;
        faded.setAlphaF(0.72f);
        gradient.setColorAt(0, m_colour);
        gradient.setColorAt(1, faded);
        painter.fillPath(PanelShape::continuousRect(tile, 11), gradient);
        painter.drawImage(QRectF(tile.center().x() - 11, tile.center().y() - 11, 22, 22),
                          SymbolIcon::render(m_icon, 22, Qt::white, devicePixelRatioF()));

        const double textLeft = tile.right() + 14;
        const QRectF textArea(textLeft, 11, frame.width() - textLeft - 40, frame.height() - 22);
        painter.setPen(primary);
        painter.setFont(PanelText::font(15, QFont::Medium));
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop, m_title);
        QColor secondary = primary;
        secondary.setAlphaF(0.6f);
        painter.setPen(secondary);
        painter.setFont(PanelText::font(12, QFont::Normal));
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignBottom, m_subtitle);

        QColor tertiary = primary;
        tertiary.setAlphaF(0.35f);
        const QString trailing = m_isLeaf ? QStringLiteral("arrow.up.forward.app") : QStringLiteral("chevron.right");
        painter.drawImage(QRectF(frame.width() - 14 - 13, (frame.height() - 13) / 2, 13, 13),
                          SymbolIcon::render(trailing, 13, tertiary, devicePixelRatioF()));
    }

private:
    QColor m_colour;
    QString m_icon;
    QString m_title;
    QString m_subtitle;
    bool m_isLeaf;
};

} // namespace

std::optional<BindingPickerView::WebChoice> BindingPickerView::webChoice(const QString &typed)
{
    QString address = typed.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return WebChoice{address, url.host()};
}

QString BindingPickerView::keyText(const QString &token)
{
    return LauncherModifier::chordHint(std::nullopt, KeyCode::display(token));
}

QString BindingPickerView::applicationLabel(const QString &desktopFile)
{
    if (const auto entry = DesktopEntry::read(desktopFile)) {
        const QString name = entry->localized(QStringLiteral("Name"), DesktopEntry::localesFor(L10n::currentCode()));
        if (!name.isEmpty())
            return name;
    }
    return QFileInfo(desktopFile).completeBaseName();
}

BindingPickerView::Choose BindingPickerView::defaultChooser()
{
    return [](QWidget &asker, Chooser kind, const QString &message) -> std::optional<QString> {
        const std::unique_ptr<QFileDialog> owned(PanelFileDialog::create(&asker, message));
        QFileDialog &dialog = *owned;
        dialog.setLabelText(QFileDialog::Accept, text("binding.panel.prompt"));
        dialog.setFileMode(kind == Chooser::folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
        if (kind == Chooser::folder)
            dialog.setOption(QFileDialog::ShowDirsOnly);
        if (kind == Chooser::application) {
            dialog.setNameFilter(QStringLiteral("*.desktop"));
            dialog.setDirectory(QStringLiteral("/usr/share/applications"));
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front();
    };
}

BindingPickerView::BindingPickerView(QString token, QList<AppEntry> apps, OnPick onPick, std::function<void()> onCancel, Choose choose,
                                     QWidget *parent)
    : QWidget(parent), m_token(std::move(token)), m_apps(std::move(apps)), m_onPick(std::move(onPick)), m_onCancel(std::move(onCancel)),
      m_choose(std::move(choose))
{
    setFixedSize(460, 560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 11, 12, 11);
    header->setSpacing(8);
    auto *back = new QPushButton(symbol(QStringLiteral("chevron.left"), palette().color(QPalette::Highlight)), text("common.back"), this);
    back->setFlat(true);
    back->setFont(PanelText::font(13, QFont::Medium));
    connect(back, &QPushButton::clicked, this, &BindingPickerView::back);
    m_back = back;
    m_prompt = new QLabel(format("binding.chooseType", keyText(m_token)), this);
    m_prompt->setFont(PanelText::font(13, QFont::Normal));
    m_title = new QLabel(this);
    m_title->setFont(PanelText::font(13, QFont::Medium));
    m_balance = new QWidget(this);
    m_balance->setFixedSize(52, 1);
    header->addWidget(back);
    header->addWidget(m_prompt);
    header->addStretch();
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_balance);
    column->addLayout(header);
    column->addWidget(divider(this));

    m_stages = new QStackedWidget(this);
    m_stages->addWidget(buildRoot());
    m_stages->addWidget(buildApps());
    m_stages->addWidget(buildWeb());
    m_stages->addWidget(buildFeatures());
    column->addWidget(m_stages, 1);
    column->addWidget(divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    footer->addStretch();
    auto *cancelButton = new QPushButton(text("common.cancel"), this);
    cancelButton->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancelButton, &QPushButton::clicked, this, &BindingPickerView::cancel);
    footer->addWidget(cancelButton);
    column->addLayout(footer);
    refreshHeader();
}

QWidget *BindingPickerView::buildRoot()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(10);
    struct Row {
        QColor colour;
        const char *icon, *title, *subtitle;
        bool isLeaf;
        std::function<void()> action;
    };
    const std::vector<Row> table{
        {QColor(0, 122, 255), "app.fill", "binding.cat.apps.title", "binding.cat.apps.sub", false, [this] { setStage(Stage::apps); }},
        {webColour, "globe", "binding.cat.web.title", "binding.cat.web.sub", false, [this] { setStage(Stage::web); }},
        {QColor(255, 149, 0), "folder.fill", "binding.cat.folder.title", "binding.cat.folder.sub", true, [this] { chooseFolder(); }},
        {QColor(52, 199, 89), "doc.fill", "binding.cat.file.title", "binding.cat.file.sub", true, [this] { chooseFile(); }},
        {QColor(255, 45, 85), "wand.and.stars", "binding.cat.features.title", "binding.cat.features.sub", false,
         [this] { setStage(Stage::features); }},
    };
    for (const Row &row : table) {
        auto *button = new CategoryRow(row.colour, QString::fromLatin1(row.icon), text(row.title), text(row.subtitle), row.isLeaf, content);
        connect(button, &QAbstractButton::clicked, this, row.action);
        rows->addWidget(button);
    }
    rows->addStretch();
    scroll->setWidget(content);
    return scroll;
}

QWidget *BindingPickerView::buildApps()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *searchBar = new QHBoxLayout;
    searchBar->setContentsMargins(10, 10, 10, 10);
    searchBar->setSpacing(8);
    auto *glass = new QLabel(page);
    glass->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("magnifyingglass"), 16, palette().color(QPalette::PlaceholderText), 2)));
    m_search = new QLineEdit(page);
    LineFieldBound::apply(*m_search);
    m_search->setFrame(false);
    m_search->setPlaceholderText(text("binding.searchApp"));
    connect(m_search, &QLineEdit::textChanged, this, &BindingPickerView::refreshApps);
    searchBar->addWidget(glass);
    searchBar->addWidget(m_search, 1);
    column->addLayout(searchBar);
    column->addWidget(divider(page));
    m_appList = new QListWidget(page);
    m_appList->setIconSize(QSize(22, 22));
    m_appList->setFrameShape(QFrame::NoFrame);
    connect(m_appList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString kind = item->data(rowRole).toString();
        if (kind == QStringLiteral("browse")) {
            chooseApp();
            return;
        }
        for (const AppEntry &entry : std::as_const(m_apps)) {
            if (entry.id == kind)
                return pickApp(entry);
        }
    });
    column->addWidget(m_appList, 1);
    refreshApps();
    return page;
}

QWidget *BindingPickerView::buildWeb()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    auto *label = new QLabel(text("binding.url.label"), page);
    label->setFont(PanelText::font(13, QFont::Medium));
    m_urlField = new QLineEdit(page);
    LineFieldBound::apply(*m_urlField);
    m_urlField->setPlaceholderText(text("binding.url.placeholder"));
    m_urlField->setFont(PanelText::font(15, QFont::Normal));
    connect(m_urlField, &QLineEdit::textChanged, this, [this] {
        m_urlInvalid = false;
        refreshWebStatus();
    });
    connect(m_urlField, &QLineEdit::returnPressed, this, &BindingPickerView::confirmWeb);
    m_urlStatus = new QLabel(page);
    m_urlStatus->setFont(PanelText::caption());
    m_urlStatus->setWordWrap(true);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    m_bind = new QPushButton(format("binding.bindTo", keyText(m_token)), page);
    m_bind->setDefault(true);
    connect(m_bind, &QPushButton::clicked, this, &BindingPickerView::confirmWeb);
    buttonRow->addWidget(m_bind);
    column->addWidget(label);
    column->addWidget(m_urlField);
    column->addWidget(m_urlStatus);
    column->addLayout(buttonRow);
    column->addStretch();
    refreshWebStatus();
    return page;
}

QWidget *BindingPickerView::buildFeatures()
{
    m_featureList = new QListWidget(this);
    m_featureList->setIconSize(QSize(22, 22));
    m_featureList->setFrameShape(QFrame::NoFrame);
    auto *section = new QListWidgetItem(text("binding.section.features"), m_featureList);
    section->setFlags(Qt::NoItemFlags);
    for (const FeatureDescriptor &feature : FeatureCatalog::all()) {
        const QColor tint = QColor::fromRgbF(float(feature.color.r), float(feature.color.g), float(feature.color.b), float(feature.color.a));
        auto *item = new QListWidgetItem(symbol(feature.systemImage, tint), feature.name(), m_featureList);
        item->setData(rowRole, feature.id);
    }
    connect(m_featureList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString id = item->data(rowRole).toString();
        if (!id.isEmpty())
            pickFeature(id);
    });
    return m_featureList;
}

void BindingPickerView::setStage(Stage stage)
{
    m_stage = stage;
    m_stages->setCurrentIndex(int(stage));
    refreshHeader();
    if (stage == Stage::web)
        m_urlField->setFocus();
}

void BindingPickerView::back()
{
    setStage(Stage::root);
    m_search->clear();
}

void BindingPickerView::refreshHeader()
{
    const bool atRoot = m_stage == Stage::root;
    m_back->setVisible(!atRoot);
    m_balance->setVisible(!atRoot);
    m_title->setVisible(!atRoot);
    m_prompt->setVisible(atRoot);
    switch (m_stage) {
    case Stage::apps: m_title->setText(text("binding.cat.apps")); break;
    case Stage::web: m_title->setText(text("binding.cat.web")); break;
    case Stage::features: m_title->setText(text("binding.cat.features")); break;
    case Stage::root: m_title->clear(); break;
    }
}

QString BindingPickerView::query() const
{
    return m_search->text();
}

void BindingPickerView::setQuery(const QString &query)
{
    m_search->setText(query);
}

QList<AppEntry> BindingPickerView::filteredApps() const
{
    const QString q = query();
    if (q.isEmpty())
        return m_apps;
    QList<AppEntry> matches;
    for (const AppEntry &entry : m_apps) {
        if (entry.name.contains(q, Qt::CaseInsensitive))
            matches.append(entry);
    }
    return matches;
}

void BindingPickerView::refreshApps()
{
    m_appList->clear();
    auto *browse = new QListWidgetItem(symbol(QStringLiteral("plus.app"), palette().color(QPalette::Highlight)), text("binding.browseOther"), m_appList);
    browse->setData(rowRole, QStringLiteral("browse"));
    const QList<AppEntry> apps = filteredApps();
    if (!apps.isEmpty()) {
        auto *section = new QListWidgetItem(text("binding.installed"), m_appList);
        section->setFlags(Qt::NoItemFlags);
        for (const AppEntry &entry : apps) {
            auto *item = new QListWidgetItem(FileIcon::forPath(entry.path), entry.name, m_appList);
            item->setData(rowRole, entry.id);
        }
    } else if (!query().isEmpty()) {
        auto *none = new QListWidgetItem(text("binding.noMatchApp"), m_appList);
        none->setFlags(Qt::NoItemFlags);
    }
}

QString BindingPickerView::urlText() const
{
    return m_urlField->text();
}

void BindingPickerView::setUrlText(const QString &text)
{
    m_urlField->setText(text);
}

bool BindingPickerView::canConfirmWeb() const
{
    return !urlText().trimmed().isEmpty();
}

void BindingPickerView::refreshWebStatus()
{
    m_bind->setEnabled(canConfirmWeb());
    if (m_urlInvalid) {
        m_urlStatus->setText(QStringLiteral("⚠ ") + text("binding.url.invalid"));
        m_urlStatus->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    } else {
        m_urlStatus->setText(text("binding.url.autohttps"));
        m_urlStatus->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    }
}

void BindingPickerView::confirmWeb()
{
    if (!canConfirmWeb())
        return;
    const auto choice = webChoice(urlText());
    if (!choice) {
        m_urlInvalid = true;
        refreshWebStatus();
        return;
    }
    pick(ActionRef::openURL(choice->address), choice->label);
}

void BindingPickerView::pickApp(const AppEntry &entry)
{
    pick(ActionRef::launchApp(entry.path), entry.name);
}

void BindingPickerView::pickFeature(const QString &id)
{
    if (const auto feature = FeatureCatalog::descriptor(id))
        pick(ActionRef::feature(id), feature->name());
}

void BindingPickerView::chooseApp()
{
    if (const auto path = m_choose(*this, Chooser::application, format("binding.panel.msgApp", keyText(m_token))))
        pick(ActionRef::launchApp(*path), applicationLabel(*path));
}

void BindingPickerView::chooseFolder()
{
    if (const auto path = m_choose(*this, Chooser::folder, format("binding.panel.msgFolder", keyText(m_token))))
        pick(ActionRef::openFolder(*path), QFileInfo(*path).fileName());
}

void BindingPickerView::chooseFile()
{
    if (const auto path = m_choose(*this, Chooser::file, format("binding.panel.msgFile", keyText(m_token))))
        pick(ActionRef::openFile(*path), QFileInfo(*path).fileName());
}

void BindingPickerView::cancel()
{
    if (m_onCancel)
        m_onCancel();
}

void BindingPickerView::pick(const ActionRef &action, const QString &label)
{
    if (m_onPick)
        m_onPick(action, label);
}

} // namespace tavrix
