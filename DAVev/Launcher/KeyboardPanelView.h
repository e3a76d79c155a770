#pragma once

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Help/SettingsSection.h"
#include "DAVev/Launcher/KeyCapView.h"
#include "DAVev/Launcher/PackedPicture.h"
#include "DAVev/Launcher/PanelPalette.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class BindingStore;
class PanelSession;
class ThemeStore;

// The launcher card, unscaled (1246 by 597): a header with the logo, title and account menu,
// the four key rows of the current layer, and a bottom row with an Option key per layer, Space
// and the arrows. It reads the session, the current layer's store and the theme, and reports
// every intent through its callbacks. A language change rebuilds it, closing menus and dialogs.
class KeyboardPanelView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        KeyCapView::Callbacks keys;
        std::function<void(SettingsSection)> onOpenSettings;
        std::function<void(LauncherModifier)> onSwitch;
        std::function<void(LauncherModifier, const QString &name)> onRename;
        // The rename dialog closed, however: the window manager handed the keyboard elsewhere.
        std::function<void()> onRenameClosed;
        std::function<void()> onQuit;
    };

    static constexpr double gap = 14;
    static constexpr double cornerRadius = 34;
    static constexpr double optionKeyWidth = 110;
    // The glyph of an Option key and the layer accent.
    static QColor layerAccent();

    KeyboardPanelView(PanelSession &session, ThemeStore &themeStore, platform::Scheduler &scheduler, Callbacks callbacks,
                      QWidget *parent = nullptr);
    ~KeyboardPanelView() override;

    PanelPalette palette() const;

    KeyCapView *cap(const QString &token) const { return m_caps.value(token); }
    QWidget *optionKey(LauncherModifier modifier) const { return m_optionKeys.value(modifier); }

    // The account menu under the account button: account page, settings (appearance), quit.
    std::unique_ptr<QMenu> makeAccountMenu();
    // The account button's click: opens the menu below the button, or closes the open one.
    void toggleAccountMenu();
    QMenu *accountMenu() const { return m_accountMenu; }
    QWidget *accountButton() const { return m_account; }
    // The Option key's rename item: remembers the layer and its name now, opens the dialog on
    // the next main-queue turn.
    void beginRename(LauncherModifier modifier);
    // The rename dialog while it is shown.
    QDialog *renameDialog() const { return m_renameDialog; }
    QLineEdit *renameField() const { return m_renameField; }
    QPushButton *renameSaveButton() const { return m_renameSave; }
    QPushButton *renameCancelButton() const { return m_renameCancel; }
    // The launcher went out of sight: the picture under the keys (the card's ground, its
    // largest: a few megabytes) is given back, and made again when the card next draws. Pop-ins
    // and fade-outs draw from the card's still.
    void releaseBackdrop();
    // That picture as it is kept now; null when none is.
    const QImage &heldBackdrop() const { return m_backdrop; }
    // The launcher is going: no key stays hovered into its next show, where the pointer may be
    // anywhere.
    void putKeysAtRest();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class OptionKey;
    class HeaderButton;
    // What the card's ground shows in `area` (points), kept apart from the whole picture.
    struct GroundPiece {
        QRectF area;
        PackedPicture packed;
    };

    void build();
    void rebuild();
    void buildHeader();
    void buildRows();
    void buildStem();
    KeyCapView *addCap(const QString &token, QRectF frame);
    void followStore();
    void refreshBindings();
    void refreshTheme();
    void showRename();
    void closeRename();
    void openWebsite();
    // The card's ground where `exposed` reaches: the theme's picture or gradient cut to the
    // outline, the border and the title.
    void paintGround(QPainter &painter, const QRectF &card, const QRegion &exposed);
    void paintBackground(QPainter &painter, const QRectF &card);
    // The card's ground at rest, made once per look, card size and scale: decoding and scaling
    // the picture at every paint was most of the work of a show, and a key lifting at the card's
    // edge stroked its whole outline a few rows at a time. Null when it cannot be had.
    QImage groundFor(const QRectF &card, double scale);
    QByteArray groundKey(const QRectF &card, double scale) const;
    void keepGroundPieces(const QImage &ground, const QByteArray &key);
    // The piece of the ground kept at `scale` that covers `area`, if any.
    const GroundPiece *groundPiece(const QRectF &area, double scale) const;
    // The piece's picture, unpacked once while the launcher is shown.
    QImage opened(const GroundPiece &piece, double scale);
    // The card's ground under `cap`.
    QImage groundUnder(const KeyCapView &cap, double scale);
    // Device pixels per point of the card at rest, at the panel scale, on `painter`'s device.
    double restingScale(const QPainter &painter) const;

    PanelSession &m_session;
    ThemeStore &m_themeStore;
    platform::Scheduler &m_scheduler;
    Callbacks m_callbacks;
    LauncherModifier m_shownLayer;
    QHash<QString, KeyCapView *> m_caps;
    QHash<LauncherModifier, QWidget *> m_optionKeys;
    QPointer<QWidget> m_logo;
    QPointer<QWidget> m_account;
    QPointer<QMenu> m_accountMenu;
    QList<QWidget *> m_built;
    QPointer<BindingStore> m_followedStore;
    QMetaObject::Connection m_storeConnection;
    std::optional<LauncherModifier> m_renameTarget;
    QString m_renameText;
    QPointer<QDialog> m_renameDialog;
    QPointer<QLineEdit> m_renameField;
    QPointer<QPushButton> m_renameSave;
    QPointer<QPushButton> m_renameCancel;
    // Guards the deferred dialog against a rebuild in between.
    int m_buildGeneration = 0;
    QImage m_backdrop;
    QByteArray m_backdropKey;
    std::vector<GroundPiece> m_groundPieces;
    QByteArray m_groundPiecesKey;
    QHash<int, QImage> m_openPieces;
};

} // namespace tavrix
