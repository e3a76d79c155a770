#pragma once

#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "DAVev/Markdown/MarkdownDialogs.h"
#include "DAVev/Markdown/MarkdownExporter.h"
#include "DAVev/Markdown/MarkdownKeptText.h"
#include "DAVev/Markdown/MarkdownModel.h"
#include "DAVev/Markdown/MarkdownPreviewView.h"
#include "Platform/Files/SaveState.h"

#include <QList>
#include <QObject>
#include <QScopeGuard>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tavrix {

namespace platform {
class ApplicationActivation;
class FolderWatcher;
class Pasteboard;
class Preferences;
class Scheduler;
class Workspace;
} // namespace platform

class MarkdownEditorWindow;
class MarkdownSettings;

// The Markdown editor's one window and what lives as long as it: the document, the two scroll
// channels and the editing bridge. It answers the window's commands with the dialogs and never
// lets an edit go: not when the window closes, not when the application quits. Made on the
// first run of the feature and kept for the rest of the process. Main thread only.
class MarkdownEditorWindowController : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Scheduler &scheduler;
        platform::Preferences &defaults;
        MarkdownSettings &settings;
        MarkdownDialogs &dialogs;
        platform::Pasteboard &pasteboard;
        platform::Workspace &workspace;
        platform::ApplicationActivation &activation;
        MarkdownPreviewView::MakeWebView makeWebView;
        std::optional<QString> pageFolder;
        platform::SerialQueue::Mode readMode = platform::SerialQueue::Mode::threaded;
    };

    static const QString frameKey; // "TavrixMarkdownEditor"
    static constexpr int initialWidth = 1120;
    static constexpr int initialHeight = 720;

    MarkdownEditorWindowController(Services services, std::unique_ptr<platform::FolderWatcher> folderWatcher,
                                   QObject *parent = nullptr);
    ~MarkdownEditorWindowController() override;

    // Makes the window on the first call and reopens the last document then; always brings the
    // window forward, restored and focused.
    void show();
    bool isVisible() const;

    // Asked for by the feature's contract; the editor itself does not use it.
    void setIsLoggedInProvider(std::function<bool()> provider) { m_isLoggedIn = std::move(provider); }

    MarkdownModel &model() { return m_model; }
    MDLineChannel &s2p() { return m_s2p; }
    MDLineChannel &p2s() { return m_p2s; }
    MDEditingBridge &bridge() { return m_bridge; }
    // None before the first `show()`.
    MarkdownEditorWindow *window() const { return m_window.get(); }

    // Whether the current document may be replaced or left: saves a titled one silently and
    // asks about an untitled one with text.
    bool canDiscardCurrent();
    void newDocument();
    void open();
    void saveOrSaveAs();
    bool saveAs();
    void exportDocument(MarkdownExportFormat format);
    void insertImage();
    void resolveExternalChangeConflict();

    // The quit sequence. A user's quit runs the discard check: false means stay (also while the
    // editor already asks, which then stays the one question). Without a user to ask, a titled
    // document is saved silently; what cannot be written there (an untitled text, a document
    // whose file refuses the write or changed on disk) is kept for the next start. Either hides
    // a window it lets go, without asking again.
    bool prepareUserQuit();
    void saveForUnattendedQuit();
    // The kept copy the last unattended quit made, as the save rule's stores say theirs: named
    // by what it held when it could not be made anywhere.
    platform::SaveState &keptTextState() { return m_keptState; }

    // Offers each text kept at an earlier quit, oldest first. Restored, an untitled text is the
    // shown window's untitled document, and a document's edits are that document's again,
    // saved to its file or else where the user chooses; a text the editor cannot hold is
    // offered as a file to save elsewhere. Discarded, it is gone; left unanswered, it is offered
    // at the next start. The questions are asked over the shown window; shown for them alone,
    // it goes again once they are answered unless a restore or the user keeps it.
    void offerKeptText();

    // The Markdown of an image with no copy beside the document: its name, with the characters
    // that end or break a link target percent-encoded.
    static QString imageReference(const QString &fileName);

private:
    void makeWindow();
    void updateTitle();
    void centreOnPrimaryScreen();
    void rememberFrame();
    void finishFilling();
    void leaveForQuit();
    void keepText(const QString &document);
    void offerKept(QList<MarkdownKeptText::Kept> kept);
    void restoreKept(const MarkdownKeptText::Kept &kept, const QString &text, std::function<void()> then);
    bool saveKeptElsewhere(const MarkdownKeptText::Kept &kept);
    bool askSaveOrDiscard(MarkdownDialogs::Alert alert);
    int ask(MarkdownDialogs::Alert alert, const QString &detail = {});
    // Marks the editor as asking until the guard goes.
    QScopeGuard<std::function<void()>> asking();
    void exportPhaseChanged(std::uint64_t exportID, MarkdownExportFormat format, MarkdownExporter::Phase phase);
    void showExports();

    Services m_services;
    MarkdownModel m_model;
    MDLineChannel m_s2p{0};
    MDLineChannel m_p2s{-1};
    MDEditingBridge m_bridge;
    std::unique_ptr<MarkdownEditorWindow> m_window;
    bool m_didRestore = false;
    // Shown only to carry the start's offers: no `show()` asked for it since.
    bool m_shownForOffer = false;
    // An alert that waits for the user is open: a quit does not ask a second time.
    bool m_asking = false;
    platform::SaveState m_keptState{QStringLiteral("the kept Markdown text")};
    std::function<bool()> m_isLoggedIn;
    // The running exports, oldest first, each with the text that says where it is.
    std::vector<std::pair<std::uint64_t, QString>> m_exports;
    std::uint64_t m_lastExportID = 0;
};

} // namespace tavrix
