#include "DAVev/Launcher/KeyboardPanelView.h"

#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Launcher/AccountMenuRow.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/OptionKeyName.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PageImage.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/ResourceImage.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Bundle.h"
#include "Platform/Runtime/Scheduler.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tavrix {

namespace {

constexpr double headerRowHeight = KeyboardLayout::headerHeight - KeyboardPanelView::gap;
// Around a header button the still is drawn anew a few points beyond it (its changes are known
// to 4 points).
constexpr double headerPieceRoom = 16;
const QString productTitle = QStringLiteral("Tavrix");
const QUrl makerSite(QStringLiteral("https://tavrix.me"));

QColor keyWithAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

} // namespace

// A clickable square of the header (the logo or the account symbol), drawn by a function.
class KeyboardPanelView::HeaderButton : public QWidget {
public:
    HeaderButton(QWidget *parent, std::function<void(QPainter &, const QRectF &, bool hovered)> paint, std::function<void()> click)
        : QWidget(parent), m_paint(std::move(paint)), m_click(std::move(click))
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void setPointing() { setCursor(Qt::PointingHandCursor); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()), m_hovered);
    }
    void enterEvent(QEnterEvent *) override { setHovered(true); }
    void leaveEvent(QEvent *) override { setHovered(false); }
    // Taken here, so the press never reaches the window, which would start moving itself and
    // the release would never come back to the button.
    void mousePressEvent(QMouseEvent *event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_click)
            m_click();
    }

private:
    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        update();
    }

    std::function<void(QPainter &, const QRectF &, bool)> m_paint;
    std::function<void()> m_click;
    bool m_hovered = false;
};

// The key of one Option layer: makes it current on a click, renames it from its menu.
class KeyboardPanelView::OptionKey : public QWidget {
public:
    OptionKey(KeyboardPanelView &view, LauncherModifier modifier) : QWidget(&view), m_view(view), m_modifier(modifier)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(int(optionKeyWidth), int(KeyboardLayout::keyHeight));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PanelPalette palette = m_view.palette();
        const bool current = m_view.m_session.current() == m_modifier;
        const QRectF frame(rect());
        const double radius = 17;
        PanelShape::paintInBands(painter, frame, [&] {
            painter.fillPath(PanelShape::continuousRect(frame, radius), current ? keyWithAlpha(layerAccent(), 0.16) : keyWithAlpha(palette.keyBg, 0.5));
            if (current)
                PanelShape::strokeInside(painter, frame, radius, keyWithAlpha(layerAccent(), 0.5), 1.5);
            else
                PanelShape::strokeInside(painter, frame, radius, palette.keyBorder, 1);
        });

        const QString keyName = m_modifier.keyName();
        const QFont glyphFont = option_key_name::font(keyName, frame.width());
        const QFont nameFont = PanelText::font(12, QFont::Normal);
        // A name made smaller to fit keeps the usual line, so the layer's name stays in place.
        const double glyphHeight = QFontMetricsF(PanelText::font(option_key_name::pixelSize, QFont::Normal)).height();
        const double nameHeight = QFontMetricsF(nameFont).height();
        const double top = (frame.height() - glyphHeight - 1 - nameHeight) / 2;
        painter.setPen(palette.keyText);
        painter.setFont(glyphFont);
        painter.drawText(QRectF(0, top, frame.width(), glyphHeight), Qt::AlignCenter, keyName);
        painter.setFont(nameFont);
        const QString name = QFontMetricsF(nameFont).elidedText(m_view.m_session.name(m_modifier), Qt::ElideRight, frame.width() - 8);
        painter.drawText(QRectF(0, top + glyphHeight + 1, frame.width(), nameHeight), Qt::AlignCenter, name);
    }

    // As the header's buttons: a press left to the window would start moving it instead.
    void mousePressEvent(QMouseEvent *event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_view.m_callbacks.onSwitch)
            m_view.m_callbacks.onSwitch(m_modifier);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        PanelMenu menu;
        menu.addAction(L10n::string(QStringLiteral("panel.layer.rename")), [this] { m_view.beginRename(m_modifier); });
        menu.exec(event->globalPos());
    }

private:
    KeyboardPanelView &m_view;
    LauncherModifier m_modifier;
};

QColor KeyboardPanelView::layerAccent()
{
    return QColor::fromRgbF(0.47f, 0.55f, 1.0f);
}

KeyboardPanelView::KeyboardPanelView(PanelSession &session, ThemeStore &themeStore, platform::Scheduler &scheduler, Callbacks callbacks,
                                     QWidget *parent)
    : QWidget(parent), m_session(session), m_themeStore(themeStore), m_scheduler(scheduler), m_callbacks(std::move(callbacks)),
      m_shownLayer(session.current())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(KeyboardLayout::contentSize().toSize());
    // The launcher sets the layer at every show: the same layer again draws nothing anew.
    connect(&session, &PanelSession::currentChanged, this, [this](LauncherModifier current) {
        if (current == m_shownLayer)
            return;
        m_shownLayer = current;
        followStore();
        refreshBindings();
    });
    connect(&session, &PanelSession::namesChanged, this, [this] {
        for (QWidget *key : std::as_const(m_optionKeys))
            key->update();
    });
    connect(&themeStore, &ThemeStore::themeChanged, this, &KeyboardPanelView::refreshTheme);
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, &KeyboardPanelView::rebuild);
    build();
    followStore();
}

KeyboardPanelView::~KeyboardPanelView()
{
    disconnect(m_storeConnection);
    closeRename();
}

PanelPalette KeyboardPanelView::palette() const
{
    return PanelPalette::make(m_themeStore.theme());
}

void KeyboardPanelView::build()
{
    ++m_buildGeneration;
    buildHeader();
    buildRows();
    buildStem();
    for (QWidget *child : std::as_const(m_built))
        child->show();
    update();
}

void KeyboardPanelView::rebuild()
{
    closeRename();
    m_renameTarget.reset();
    m_renameText.clear();
    m_caps.clear();
    m_optionKeys.clear();
    if (m_accountMenu)
        m_accountMenu->close();
    m_account = nullptr;
    for (QWidget *child : std::exchange(m_built, {}))
        delete child;
    build();
}

void KeyboardPanelView::buildHeader()
{
    const double top = KeyboardLayout::padding;
    auto *logo = new HeaderButton(
        this,
        [](QPainter &painter, const QRectF &frame, bool hovered) {
            const double scale = hovered ? 1.06 : 1.0;
            const QPointF centre = frame.center();
            painter.translate(centre);
            painter.scale(scale, scale);
            painter.translate(-centre);
            const QRectF square(frame.center().x() - 22, frame.center().y() - 22, 44, 44);
            const QPainterPath shape = PanelShape::continuousRect(square, 13);
            QLinearGradient gradient(square.topLeft(), square.bottomRight());
            gradient.setColorAt(0, QColor::fromRgbF(0.43f, 0.91f, 1.0f));
            gradient.setColorAt(0.5, QColor::fromRgbF(0.49f, 0.55f, 1.0f));
            gradient.setColorAt(1, QColor::fromRgbF(0.75f, 0.52f, 0.99f));
            painter.fillPath(shape, gradient);
            painter.setFont(PanelText::font(24, QFont::DemiBold));
            painter.setPen(Qt::white);
            painter.drawText(square, Qt::AlignCenter, productTitle.left(1));
        },
        [this] { openWebsite(); });
    logo->setPointing();
    m_logo = logo;
    // Room for the hovered logo's growth.
    logo->setGeometry(QRectF(KeyboardLayout::padding - 2, top + (headerRowHeight - 48) / 2, 48, 48).toRect());

    auto *account = new HeaderButton(
        this,
        [this](QPainter &painter, const QRectF &frame, bool) {
            const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
            painter.drawImage(frame, SymbolIcon::render(QStringLiteral("person.crop.circle"), frame.width(), palette().pillText, ratio));
        },
        [this] { toggleAccountMenu(); });
    account->setGeometry(QRectF(KeyboardLayout::padding + KeyboardLayout::contentSize().width() - 2 * KeyboardLayout::padding - 38,
                                top + (headerRowHeight - 38) / 2, 38, 38)
                             .toRect());
    m_account = account;
    m_built << logo << account;
}

void KeyboardPanelView::buildRows()
{
    double y = KeyboardLayout::padding + KeyboardLayout::headerHeight;
    const auto &rows = KeyboardLayout::rows();
    for (int row = 0; row < rows.size(); ++row) {
        const double side = KeyboardLayout::keyWidth(row);
        double x = KeyboardLayout::padding + KeyboardLayout::rowIndents[row];
        for (const KeyCap &cap : rows[row]) {
            addCap(cap.token, QRectF(x, y, side, side));
            x += side + gap;
        }
        y += KeyboardLayout::rowHeight(row) + gap;
    }
}

void KeyboardPanelView::buildStem()
{
    const QSizeF content = KeyboardLayout::contentSize();
    const double inner = content.width() - 2 * KeyboardLayout::padding;
    const double bottom = content.height() - KeyboardLayout::padding;
    const double top = bottom - KeyboardLayout::keyHeight;
    const auto &layers = m_session.layers();

    // Left Option, Space, right Option, as far as the session has layers.
    QList<std::optional<LauncherModifier>> order;
    if (!layers.isEmpty())
        order << layers[0].modifier;
    order << std::nullopt;
    if (layers.size() >= 2)
        order << layers[1].modifier;
    const double width = KeyboardLayout::spaceWidth + double(order.size() - 1) * (optionKeyWidth + gap);
    double x = KeyboardLayout::padding + (inner - width) / 2;
    for (const auto &modifier : order) {
        if (!modifier) {
            addCap(KeyboardLayout::spaceToken, QRectF(x, top, KeyboardLayout::spaceWidth, KeyboardLayout::keyHeight));
            x += KeyboardLayout::spaceWidth + gap;
            continue;
        }
        auto *key = new OptionKey(*this, *modifier);
        key->move(int(x), int(top));
        m_optionKeys.insert(*modifier, key);
        m_built << key;
        x += optionKeyWidth + gap;
    }

    const double a = (KeyboardLayout::keyUnit - gap / 2) / 2;
    const double right = KeyboardLayout::padding + inner;
    const double clusterLeft = right - (3 * a + gap);
    addCap(QStringLiteral("Up"), QRectF(clusterLeft + a + gap / 2, top, a, a));
    const QStringList lower{QStringLiteral("Left"), QStringLiteral("Down"), QStringLiteral("Right")};
    for (int i = 0; i < lower.size(); ++i)
        addCap(lower[i], QRectF(clusterLeft + i * (a + gap / 2), top + a + gap / 2, a, a));
}

KeyCapView *KeyboardPanelView::addCap(const QString &token, QRectF frame)
{
    auto *cap = new KeyCapView(KeyCap{token}, frame.size(), palette(), m_session.currentStore().binding(token), m_callbacks.keys, this);
    cap->setAnimationScheduler(&m_scheduler);
    cap->setGround([this, cap](double scale) { return groundUnder(*cap, scale); });
    cap->move(frame.topLeft().toPoint());
    m_caps.insert(token, cap);
    m_built << cap;
    return cap;
}

void KeyboardPanelView::followStore()
{
    BindingStore *store = &m_session.currentStore();
    if (store == m_followedStore)
        return;
    disconnect(m_storeConnection);
    m_followedStore = store;
    m_storeConnection = connect(store, &BindingStore::bindingsChanged, this, &KeyboardPanelView::refreshBindings);
}

void KeyboardPanelView::refreshBindings()
{
    const BindingStore &store = m_session.currentStore();
    for (KeyCapView *cap : std::as_const(m_caps))
        cap->setBinding(store.binding(cap->cap().token));
    for (QWidget *key : std::as_const(m_optionKeys))
        key->update();
}

void KeyboardPanelView::refreshTheme()
{
    const PanelPalette colours = palette();
    for (KeyCapView *cap : std::as_const(m_caps))
        cap->setPalette(colours);
    for (QWidget *child : std::as_const(m_built))
        child->update();
    update();
}

void KeyboardPanelView::beginRename(LauncherModifier modifier)
{
    m_renameTarget = modifier;
    m_renameText = m_session.name(modifier);
    m_scheduler.post([self = QPointer(this), generation = m_buildGeneration] {
        if (self && self->m_buildGeneration == generation)
            self->showRename();
    });
}

void KeyboardPanelView::showRename()
{
    closeRename();
    auto *dialog = new QDialog(PanelCardView::hostWindow(*this), Qt::Sheet);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(L10n::string(QStringLiteral("panel.layer.rename")));
    dialog->setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(L10n::string(QStringLiteral("panel.layer.rename")), dialog);
    auto *field = new QLineEdit(m_renameText, dialog);
    LineFieldBound::apply(*field);
    field->setPlaceholderText(L10n::string(QStringLiteral("panel.layer.name")));
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_renameText = text; });
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(L10n::string(QStringLiteral("common.cancel")), dialog);
    auto *save = new QPushButton(L10n::string(QStringLiteral("common.save")), dialog);
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addWidget(title);
    column->addWidget(field);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [this] {
        if (m_callbacks.onRenameClosed)
            m_callbacks.onRenameClosed();
    });
    connect(save, &QPushButton::clicked, dialog, [this, dialog] {
        if (m_renameTarget && m_callbacks.onRename)
            m_callbacks.onRename(*m_renameTarget, m_renameText);
        dialog->accept();
    });
    m_renameDialog = dialog;
    m_renameField = field;
    m_renameSave = save;
    m_renameCancel = cancel;
    dialog->show();
    field->setFocus();
}

void KeyboardPanelView::closeRename()
{
    if (m_renameDialog)
        delete m_renameDialog;
}

void KeyboardPanelView::toggleAccountMenu()
{
    if (m_accountMenu) {
        m_accountMenu->close();
        return;
    }
    QMenu *menu = makeAccountMenu().release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_accountMenu = menu;
    menu->popup(m_account->mapToGlobal(QPoint(0, m_account->height())));
}

std::unique_ptr<QMenu> KeyboardPanelView::makeAccountMenu()
{
    std::unique_ptr<QMenu> menu = std::make_unique<PanelMenu>();
    menu->setMinimumWidth(190);
    QMenu *owner = menu.get();
    const auto addRow = [owner](const QString &symbol, const QString &titleKey, bool destructive, std::function<void()> run) {
        const QString title = L10n::string(titleKey);
        auto *action = new QWidgetAction(owner);
        action->setText(title);
        action->setProperty("destructive", destructive);
        QObject::connect(action, &QAction::triggered, owner, [run = std::move(run)] { run(); });
        // The row closes the menu before its action, which may open a window or quit.
        action->setDefaultWidget(new AccountMenuRow(title, symbol, destructive, [owner, action] {
            owner->hide();
            action->trigger();
        }));
        owner->addAction(action);
    };
    const auto open = [this](SettingsSection section) {
        return [this, section] {
            if (m_callbacks.onOpenSettings)
                m_callbacks.onOpenSettings(section);
        };
    };
    addRow(QStringLiteral("person.crop.circle"), QStringLiteral("settings.section.account"), false, open(SettingsSection::account));
    addRow(QStringLiteral("gearshape"), QStringLiteral("settings.title"), false, open(SettingsSection::appearance));
    menu->addSeparator();
    addRow(QStringLiteral("power"), QStringLiteral("menu.quit"), true, [this] {
        if (m_callbacks.onQuit)
            m_callbacks.onQuit();
    });
    return menu;
}

void KeyboardPanelView::openWebsite()
{
    QDesktopServices::openUrl(makerSite);
}

void KeyboardPanelView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF card(QPointF(0, 0), KeyboardLayout::contentSize());
    const QTransform device = painter.deviceTransform();
    // Turned, sheared or stretched (the card never is): drawn as it is.
    const bool skewed = device.type() > QTransform::TxScale || device.m11() != device.m22();
    // A repaint around one control, made anew in the still as the card pops in, needs not the
    // whole picture made again.
    const QRectF exposed = QRectF(event->region().boundingRect()) & card;
    const double scale = restingScale(painter);
    if (const GroundPiece *piece = skewed || m_backdropKey == groundKey(card, scale) ? nullptr : groundPiece(exposed, scale)) {
        painter.drawImage(piece->area, opened(*piece, scale));
        return;
    }
    // Copied in bands, it stays off Qt's thread pool. A frame of a pop-in drawn live scales the
    // resting picture.
    if (const QImage ground = skewed ? QImage() : groundFor(card, scale); !ground.isNull()) {
        PanelShape::drawImageInBands(painter, card, ground);
        return;
    }
    paintGround(painter, card, event->region());
}

void KeyboardPanelView::paintGround(QPainter &painter, const QRectF &card, const QRegion &exposed)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const PanelPalette colours = palette();
    // A hovered key repaints a small area many times a second: the card's outline and header
    // are drawn only where the repaint reaches them.
    const bool atOutline = exposed.intersects(PanelShape::outlineArea(card, cornerRadius, 1));
    painter.save();
    if (atOutline)
        painter.setClipPath(PanelShape::continuousRect(card, cornerRadius));
    paintBackground(painter, card);
    painter.restore();
    if (atOutline)
        PanelShape::paintInBands(painter, card, [&] { PanelShape::strokeInside(painter, card, cornerRadius, colours.border, 1); });

    const QFont titleFont = PanelText::font(23, QFont::Medium);
    const QFont taglineFont = PanelText::font(16, QFont::Normal);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double taglineHeight = QFontMetricsF(taglineFont).height();
    const double left = KeyboardLayout::padding + 44 + 16;
    const double top = KeyboardLayout::padding + (headerRowHeight - titleHeight - 2 - taglineHeight) / 2;
    const double width = card.width() - left - KeyboardLayout::padding - 38 - 16;
    const QRectF title(left, top, width, titleHeight);
    const QRectF tagline(left, top + titleHeight + 2, width, taglineHeight);
    if (!exposed.intersects(title.united(tagline).toAlignedRect()))
        return;
    painter.setFont(titleFont);
    painter.setPen(colours.brand);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, productTitle);
    painter.setFont(taglineFont);
    painter.setPen(colours.sub);
    painter.drawText(tagline, Qt::AlignLeft | Qt::AlignVCenter, L10n::string(QStringLiteral("panel.tagline")));
}

double KeyboardPanelView::restingScale(const QPainter &painter) const
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    return m_themeStore.panelScale() * ratio;
}

QByteArray KeyboardPanelView::groundKey(const QRectF &card, double scale) const
{
    const PanelPalette colours = palette();
    PanelImageKey key("launcher-ground");
    key << panel_theme::backgroundImage(m_themeStore.theme()).value_or(QString()) << colours.panelTop << colours.panelBottom << colours.border
        << colours.brand << colours.sub << L10n::string(QStringLiteral("panel.tagline")) << card.size() << scale;
    return key.bytes();
}

QImage KeyboardPanelView::groundFor(const QRectF &card, double scale)
{
    const QByteArray key = groundKey(card, scale);
    if (key == m_backdropKey)
        return m_backdrop;
    releaseBackdrop();
    QImage ground = PageImage::make((card.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (ground.isNull())
        return {};
    ground.setDevicePixelRatio(scale);
    QPainter painter(&ground);
    paintGround(painter, card, QRegion(card.toAlignedRect()));
    painter.end();
    m_backdrop = ground;
    m_backdropKey = key;
    keepGroundPieces(ground, key);
    return m_backdrop;
}

void KeyboardPanelView::keepGroundPieces(const QImage &ground, const QByteArray &key)
{
    if (key == m_groundPiecesKey)
        return;
    // Kept while the launcher is hidden, unlike the whole ground: a key lifting as the card pops
    // in needs only what lies under its cap, and a header button hovered then only what lies
    // around it (with room for the still's rounding of what changed). Kept compressed, a few
    // tens of kilobytes in all: as they are, the pieces under the keys take a megabyte or more.
    const double scale = ground.devicePixelRatio();
    m_groundPieces.clear();
    m_openPieces.clear();
    const auto keep = [&](const QRectF &area) {
        const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect();
        m_groundPieces.push_back({QRectF(QPointF(pixels.topLeft()) / scale, QSizeF(pixels.size()) / scale), PackedPicture(ground.copy(pixels))});
    };
    for (const KeyCapView *cap : std::as_const(m_caps))
        keep(cap->geometry());
    for (const QWidget *button : {m_logo.data(), m_account.data()}) {
        if (button)
            keep(QRectF(button->geometry()).adjusted(-headerPieceRoom, -headerPieceRoom, headerPieceRoom, headerPieceRoom));
    }
    m_groundPiecesKey = key;
}

const KeyboardPanelView::GroundPiece *KeyboardPanelView::groundPiece(const QRectF &area, double scale) const
{
    if (groundKey(QRectF(QPointF(0, 0), KeyboardLayout::contentSize()), scale) != m_groundPiecesKey)
        return nullptr;
    for (const GroundPiece &piece : m_groundPieces) {
        if (piece.area.contains(area))
            return &piece;
    }
    return nullptr;
}

QImage KeyboardPanelView::opened(const GroundPiece &piece, double scale)
{
    const auto index = int(&piece - m_groundPieces.data());
    if (const auto open = m_openPieces.constFind(index); open != m_openPieces.constEnd())
        return *open;
    QImage image = piece.packed.unpacked();
    image.setDevicePixelRatio(scale);
    m_openPieces.insert(index, image);
    return image;
}

QImage KeyboardPanelView::groundUnder(const KeyCapView &cap, double scale)
{
    const GroundPiece *piece = groundPiece(cap.geometry(), scale);
    // None kept at this scale yet: making the whole ground keeps them.
    if (!piece && !groundFor(QRectF(QPointF(0, 0), KeyboardLayout::contentSize()), scale).isNull())
        piece = groundPiece(cap.geometry(), scale);
    return piece ? opened(*piece, scale) : QImage();
}

void KeyboardPanelView::putKeysAtRest()
{
    for (KeyCapView *cap : std::as_const(m_caps))
        cap->putAtRest();
}

void KeyboardPanelView::releaseBackdrop()
{
    m_openPieces.clear();
    m_backdrop = QImage();
    m_backdropKey.clear();
}

void KeyboardPanelView::paintBackground(QPainter &painter, const QRectF &card)
{
    const PanelPalette colours = palette();
    if (const auto name = panel_theme::backgroundImage(m_themeStore.theme())) {
        if (const QImage image = ResourceImage::named(*name); !image.isNull()) {
            // A scaled picture is blended span by span: in bands it stays off Qt's thread pool.
            PanelShape::paintInBands(painter, card, [&] { ResourceImage::drawAspectFill(painter, card, image); });
            return;
        }
    }
    QLinearGradient gradient(card.topLeft(), card.bottomLeft());
    gradient.setColorAt(0, colours.panelTop);
    gradient.setColorAt(1, colours.panelBottom);
    painter.fillRect(card, gradient);
}

} // namespace tavrix
