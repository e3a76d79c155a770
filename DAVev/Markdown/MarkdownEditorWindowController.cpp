#include "DAVev/Markdown/MarkdownEditorWindowController.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Markdown/MarkdownEditorView.h"
#include "DAVev/Markdown/MarkdownEditorWindow.h"
#include "DAVev/Markdown/MarkdownExporter.h"
#include "DAVev/Markdown/MarkdownKeptText.h"
#include "DAVev/Markdown/MarkdownTextFile.h"
#include "Platform/Application/ApplicationActivation.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FolderWatcher.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace tavrix {

const QString MarkdownEditorWindowController::frameKey = QStringLiteral("TavrixMarkdownEditor");

namespace {

MarkdownDialogs::Alert openFailure(MarkdownTextFile::Refusal refusal)
{
    switch (refusal) {
    case MarkdownTextFile::Refusal::tooLarge:
        return MarkdownDialogs::Alert::openTooLarge;
    case MarkdownTextFile::Refusal::lineTooLong:
        return MarkdownDialogs::Alert::openLineTooLong;
    case MarkdownTextFile::Refusal::unreadable:
        break;
    }
    return MarkdownDialogs::Alert::openFailed;
}

std::optional<QString> folderOf(const QString &file)
{
    if (file.isEmpty())
        return std::nullopt;
    return QFileInfo(file).absolutePath();
}

} // namespace

MarkdownEditorWindowController::MarkdownEditorWindowController(Services services,
                                                               std::unique_ptr<platform::FolderWatcher> folderWatcher,
                                                               QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_model(m_services.scheduler, m_services.defaults, std::move(folderWatcher), m_services.readMode)
{
    m_bridge.setModel(&m_model);
    // Told without waiting: the save ledger, told after, schedules its retry at once.
    connect(&m_model.autosaveState(), &platform::SaveState::failed, this,
            [this] { m_services.dialogs.tell(MarkdownDialogs::Alert::saveFailed, m_model.lastSaveError()); });
    m_keptState.setWriter([] {}, [this] {
        if (m_keptState.failing())
            keepText(m_model.currentFile());
    });
    m_model.setOnExternalChangeConflict([this] { resolveExternalChangeConflict(); });
    m_model.setOnExternalChangeRefused([this](MarkdownTextFile::Refusal refusal) {
        m_services.dialogs.notify(L10n::string(QStringLiteral("md.external.title")),
                                  refusal == MarkdownTextFile::Refusal::lineTooLong
                                      ? Lp(QStringLiteral("md.reload.lineTooLong"), MarkdownTextFile::bound.lineLength)
                                      : L10n::string(QStringLiteral("md.reload.tooLarge")));
    });
}

MarkdownEditorWindowController::~MarkdownEditorWindowController() = default;

void MarkdownEditorWindowController::show()
{
    m_shownForOffer = false;
    if (!m_window)
        makeWindow();
    if (!std::exchange(m_didRestore, true))
        m_model.restoreLast();
    m_window->present();
    m_services.activation.activate();
}

bool MarkdownEditorWindowController::isVisible() const
{
    return m_window && m_window->isVisible();
}

void MarkdownEditorWindowController::makeWindow()
{
    MarkdownEditorView::Actions actions{
        .onNew = [this] { newDocument(); },
        .onOpen = [this] { open(); },
        .onSave = [this] { saveOrSaveAs(); },
        .onExport = [this](MarkdownExportFormat format) { exportDocument(format); },
        .onInsertImage = [this] { insertImage(); },
        .onLinkFailed =
            [this](const QString &path, const QString &reason) {
                m_services.dialogs.notify({}, L("md.link.failed", QFileInfo(path).fileName(), reason));
            },
        .onPasteRefused =
            [this](TextBound::Excess excess) {
                m_services.dialogs.notify({}, excess == TextBound::Excess::length
                                                  ? L10n::string(QStringLiteral("md.paste.tooLarge"))
                                                  : Lp(QStringLiteral("md.paste.lineTooLong"), MarkdownTextFile::bound.lineLength));
            },
    };
    m_window = std::make_unique<MarkdownEditorWindow>(MarkdownEditorView::Inputs{
        .model = m_model,
        .s2p = m_s2p,
        .p2s = m_p2s,
        .bridge = m_bridge,
        .settings = m_services.settings,
        .scheduler = m_services.scheduler,
        .pasteboard = m_services.pasteboard,
        .workspace = m_services.workspace,
        .makeWebView = m_services.makeWebView,
        .pageFolder = m_services.pageFolder,
        .actions = std::move(actions),
    });
    m_window->setShouldClose([this] { return canDiscardCurrent(); });
    m_window->setOnClosed([this] { rememberFrame(); });
    m_window->resize(initialWidth, initialHeight);
    if (const auto frame = m_services.defaults.dataValue(frameKey))
        m_window->restoreGeometry(*frame);
    centreOnPrimaryScreen();
    updateTitle();
    showExports();
    // A drop's source waits for its answer: the notice comes after the drop has ended.
    connect(&m_model, &MarkdownModel::imageFailed, this, [this](const QString &reason) {
        m_services.scheduler.post([self = QPointer(this), reason] {
            if (self)
                self->m_services.dialogs.notify({}, L("md.image.failed", reason));
        });
    });
    // The model announces before the view has seen the value; the title follows a turn later.
    connect(&m_model, &MarkdownModel::changed, this, [this] {
        m_services.scheduler.post([self = QPointer(this)] {
            if (self)
                self->updateTitle();
        });
    });
    // "Untitled" is in the language now chosen.
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, &MarkdownEditorWindowController::updateTitle);
}

void MarkdownEditorWindowController::updateTitle()
{
    if (m_window)
        m_window->setWindowTitle(m_model.windowTitle());
}

void MarkdownEditorWindowController::centreOnPrimaryScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), m_window->size());
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

void MarkdownEditorWindowController::rememberFrame()
{
    if (m_window)
        m_services.defaults.set(frameKey, m_window->saveGeometry());
}

// A paste still going in, and the keys typed meanwhile, are the document's before it is let go.
void MarkdownEditorWindowController::finishFilling()
{
    if (TextBuffer *buffer = m_bridge.textBuffer())
        buffer->finishFilling();
}

QScopeGuard<std::function<void()>> MarkdownEditorWindowController::asking()
{
    return qScopeGuard(std::function<void()>([this, was = std::exchange(m_asking, true)] { m_asking = was; }));
}

int MarkdownEditorWindowController::ask(MarkdownDialogs::Alert alert, const QString &detail)
{
    const auto guard = asking();
    return m_services.dialogs.alert(alert, detail);
}

bool MarkdownEditorWindowController::canDiscardCurrent()
{
    const auto guard = asking();
    finishFilling();
    if (!m_model.isDirty())
        return true;
    if (!m_model.currentFile().isEmpty()) {
        if (m_model.save())
            return true;
        if (m_model.hasPendingExternalChange())
            return false;
        return askSaveOrDiscard(MarkdownDialogs::Alert::saveFailedClose);
    }
    if (m_model.text().isEmpty())
        return true;
    return askSaveOrDiscard(MarkdownDialogs::Alert::close);
}

// Both alerts offer saving elsewhere, discarding and cancelling, in that order.
bool MarkdownEditorWindowController::askSaveOrDiscard(MarkdownDialogs::Alert alert)
{
    switch (ask(alert, m_model.lastSaveError())) {
    case 0:
        return saveAs();
    case 1:
        return true;
    default:
        return false;
    }
}

void MarkdownEditorWindowController::newDocument()
{
    if (canDiscardCurrent())
        m_model.newDocument();
}

void MarkdownEditorWindowController::open()
{
    const auto guard = asking();
    if (!canDiscardCurrent())
        return;
    const auto chosen = m_services.dialogs.openDocument(folderOf(m_model.currentFile()));
    if (!chosen)
        return;
    m_model.openFile(*chosen, [this](bool opened) {
        if (!opened)
            m_services.dialogs.alert(openFailure(m_model.lastOpenRefusal()));
    });
}

void MarkdownEditorWindowController::saveOrSaveAs()
{
    if (m_model.currentFile().isEmpty()) {
        saveAs();
        return;
    }
    if (m_model.save() || m_model.hasPendingExternalChange())
        return;
    saveAs();
}

bool MarkdownEditorWindowController::saveAs()
{
    const auto guard = asking();
    const auto chosen = m_services.dialogs.saveDocument(folderOf(m_model.currentFile()));
    if (!chosen)
        return false;
    if (m_model.saveAs(*chosen))
        return true;
    m_services.dialogs.alert(MarkdownDialogs::Alert::saveFailed, m_model.lastSaveError());
    return false;
}

void MarkdownEditorWindowController::exportDocument(MarkdownExportFormat format)
{
    const QString file = m_model.currentFile();
    MarkdownExporter::Request request{
        .text = m_model.text(),
        .format = format,
        .suggestedName = file.isEmpty() ? std::nullopt : std::optional(QFileInfo(file).completeBaseName()),
        .directory = folderOf(file),
        .baseDir = m_model.previewBaseDir(),
    };
    MarkdownDialogs &dialogs = m_services.dialogs;
    const std::uint64_t exportID = ++m_lastExportID;
    MarkdownExporter::exportDocument(
        {
            .scheduler = m_services.scheduler,
            .makeWebView = m_services.makeWebView,
            .pageFolder = m_services.pageFolder,
            .notify = [&dialogs](const QString &title, const QString &text) { dialogs.notify(title, text); },
            .onPhase =
                [self = QPointer(this), exportID, format](MarkdownExporter::Phase phase) {
                    if (self)
                        self->exportPhaseChanged(exportID, format, phase);
                },
        },
        request,
        [&dialogs](const QString &proposed, MarkdownExportFormat chosenFormat) {
            return dialogs.exportDestination(proposed, chosenFormat);
        });
}

void MarkdownEditorWindowController::exportPhaseChanged(std::uint64_t exportID, MarkdownExportFormat format,
                                                        MarkdownExporter::Phase phase)
{
    std::erase_if(m_exports, [exportID](const auto &running) { return running.first == exportID; });
    const QString formatName = markdownExportSuffix(format).mid(1).toUpper();
    switch (phase) {
    case MarkdownExporter::Phase::loading: m_exports.emplace_back(exportID, L("md.export.loading", formatName)); break;
    case MarkdownExporter::Phase::rendering: m_exports.emplace_back(exportID, L("md.export.rendering", formatName)); break;
    case MarkdownExporter::Phase::producing: m_exports.emplace_back(exportID, L("md.export.producing", formatName)); break;
    case MarkdownExporter::Phase::finished: break;
    }
    showExports();
}

// The export that moved last speaks for all of them: they run side by side and each ends on its own.
void MarkdownEditorWindowController::showExports()
{
    if (m_window)
        m_window->view().setExportStatus(m_exports.empty() ? QString() : m_exports.back().second);
}

QString MarkdownEditorWindowController::imageReference(const QString &fileName)
{
    QString encoded;
    for (const QChar c : fileName) {
        if (c == u' ' || c == u'(' || c == u')' || c == u'<' || c == u'>' || c == u'%')
            encoded += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            encoded += c;
    }
    return QStringLiteral("![](") + encoded + QStringLiteral(")");
}

void MarkdownEditorWindowController::insertImage()
{
    const auto chosen = m_services.dialogs.chooseImage();
    if (!chosen)
        return;
    const auto stored = m_model.saveImage(*chosen);
    m_bridge.insertInline(stored.value_or(imageReference(QFileInfo(*chosen).fileName())));
}

void MarkdownEditorWindowController::resolveExternalChangeConflict()
{
    switch (ask(MarkdownDialogs::Alert::externalChange)) {
    case 0:
        m_model.reloadExternalVersion();
        break;
    case 1:
        if (!m_model.keepLocalVersion())
            m_services.dialogs.alert(MarkdownDialogs::Alert::saveFailed, m_model.lastSaveError());
        break;
    default:
        break;
    }
}

// The application's own quit then closes its shown windows: a shown editor would run the discard
// check a second time, and without a user to answer its alert the quit would never end.
void MarkdownEditorWindowController::leaveForQuit()
{
    if (m_window)
        m_window->hide();
}

bool MarkdownEditorWindowController::prepareUserQuit()
{
    if (m_asking) {
        if (m_window)
            m_window->present();
        return false;
    }
    rememberFrame();
    if (!canDiscardCurrent())
        return false;
    leaveForQuit();
    return true;
}

void MarkdownEditorWindowController::saveForUnattendedQuit()
{
    finishFilling();
    rememberFrame();
    leaveForQuit();
    if (!m_model.isDirty())
        return;
    const QString document = m_model.currentFile();
    if (document.isEmpty()) {
        if (!m_model.text().isEmpty())
            keepText({});
        return;
    }
    // A version on disk the editor has not seen is never written over without a user to ask,
    // nor asked about when the save finds it: the edits are kept instead.
    m_model.setOnExternalChangeConflict({});
    const bool saved = !m_model.hasPendingExternalChange() && m_model.save();
    m_model.setOnExternalChangeConflict([this] { resolveExternalChangeConflict(); });
    if (!saved)
        keepText(document);
}

void MarkdownEditorWindowController::keepText(const QString &document)
{
    const QString what = document.isEmpty() ? QStringLiteral("the untitled Markdown text")
                                            : QStringLiteral("the unsaved changes of ") + QFileInfo(document).fileName();
    QString error;
    const std::optional<MarkdownKeptText::Kept> kept = MarkdownKeptText::keep(m_model.text(), document, &error);
    if (!kept) {
        m_keptState.setName(what + u' ' + MarkdownKeptText::summary(m_model.text()));
        m_keptState.record(error);
        return;
    }
    Log::event(QStringLiteral("md"), QStringLiteral("quit without a user to ask: ") + what + QStringLiteral(" kept for the next start in ")
                                         + QFileInfo(kept->file).absolutePath());
    m_keptState.record(std::nullopt);
    // The kept copy holds the document's edits from here: the quit has nothing of it left unsaved.
    if (!document.isEmpty())
        m_model.autosaveState().recordKept(kept->file);
}

void MarkdownEditorWindowController::offerKeptText()
{
    QList<MarkdownKeptText::Kept> kept = MarkdownKeptText::all();
    if (kept.isEmpty())
        return;
    // A question over no mapped window is no transient of the editor to the window manager: the
    // editor a user opens before answering would cover it.
    if (!isVisible()) {
        show();
        m_shownForOffer = true;
    }
    offerKept(std::move(kept));
}

// One at a time: restoring a document's edits reads its file first.
void MarkdownEditorWindowController::offerKept(QList<MarkdownKeptText::Kept> kept)
{
    if (kept.isEmpty()) {
        if (std::exchange(m_shownForOffer, false))
            m_window->withdraw();
        return;
    }
    const MarkdownKeptText::Kept first = kept.takeFirst();
    const auto next = [self = QPointer(this), kept] {
        if (self)
            self->offerKept(kept);
    };
    const bool untitled = first.document.isEmpty();
    const QString name = untitled ? L10n::string(QStringLiteral("md.untitled")) : QFileInfo(first.document).fileName();
    const std::optional<QString> text = MarkdownKeptText::text(first);
    if (!text) {
        Log::error(QStringLiteral("md"), QStringLiteral("a kept text the editor cannot hold is offered as a file: ") + first.file);
        switch (ask(MarkdownDialogs::Alert::keptUnopenable, name)) {
        case 0:
            if (saveKeptElsewhere(first))
                MarkdownKeptText::discard(first);
            break;
        case 1:
            MarkdownKeptText::discard(first);
            break;
        default:
            break;
        }
        next();
        return;
    }
    switch (ask(untitled ? MarkdownDialogs::Alert::keptText : MarkdownDialogs::Alert::keptDocument, name)) {
    case 0:
        restoreKept(first, *text, next);
        return;
    case 1:
        MarkdownKeptText::discard(first);
        break;
    default:
        break;
    }
    next();
}

// The kept text takes the place of the last document this run would reopen: an untitled text
// as it was; a document's edits over its file as read now, saved there at once or, when that
// fails, where the user chooses.
void MarkdownEditorWindowController::restoreKept(const MarkdownKeptText::Kept &kept, const QString &text, std::function<void()> then)
{
    m_didRestore = true;
    show();
    if (!canDiscardCurrent()) {
        then();
        return;
    }
    if (kept.document.isEmpty()) {
        m_model.newDocument(text);
        MarkdownKeptText::discard(kept);
        then();
        return;
    }
    m_model.openFile(kept.document, [self = QPointer(this), kept, text, then = std::move(then)](bool opened) {
        if (!self)
            return;
        MarkdownKeptText::discard(kept);
        if (opened)
            self->m_model.replaceText(text);
        else
            self->m_model.newDocument(text);
        self->saveOrSaveAs();
        then();
    });
}

bool MarkdownEditorWindowController::saveKeptElsewhere(const MarkdownKeptText::Kept &kept)
{
    QString error;
    const std::optional<QByteArray> bytes = MarkdownTextFile::readBytes(kept.file, &error);
    if (bytes) {
        const auto guard = asking();
        const auto chosen = m_services.dialogs.saveDocument(folderOf(kept.document));
        if (!chosen)
            return false;
        const std::optional<QString> failure = platform::AtomicFile::write(*chosen, *bytes, 0600, platform::AtomicFile::Folders::mustExist);
        if (!failure)
            return true;
        error = *failure;
    }
    ask(MarkdownDialogs::Alert::saveFailed, error);
    return false;
}

} // namespace tavrix
