#pragma once

#include "DAVev/Markdown/MarkdownExportFormat.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// The editor's panels and alerts. Each waits for the user's answer; a cancelled panel answers
// nothing. Main thread only.
class MarkdownDialogs {
public:
    enum class Alert {
        saveFailed,
        externalChange,
        openFailed,
        openTooLarge,
        openLineTooLong,
        close,
        saveFailedClose,
        keptText,
        keptDocument,
        keptUnopenable,
    };
    // The keys of an alert's texts and of its buttons in order; the first button is the default.
    // No button keys: the platform's OK alone.
    struct AlertTexts {
        QString titleKey;
        QString bodyKey;
        QStringList buttonKeys;
    };
    static AlertTexts texts(Alert alert);
    // The alert's title and body. `detail`: for a failed save, the system's words, said instead
    // of a guess at the reason; for a kept text, the name of its document.
    static QString title(Alert alert, const QString &detail);
    static QString body(Alert alert, const QString &detail);
    static constexpr const char *untitledName = "Untitled.md";

    virtual ~MarkdownDialogs() = default;

    // A Markdown or text file to open, starting in `folder` when there is one.
    virtual std::optional<QString> openDocument(const std::optional<QString> &folder) = 0;
    // Where to save, proposing "Untitled.md" in `folder` when there is one.
    virtual std::optional<QString> saveDocument(const std::optional<QString> &folder) = 0;
    virtual std::optional<QString> chooseImage() = 0;
    virtual std::optional<QString> exportDestination(const QString &proposedPath, MarkdownExportFormat format) = 0;
    // The index of the chosen button in `texts(alert).buttonKeys`; 0 for an alert with OK alone.
    virtual int alert(Alert alert, const QString &detail) = 0;
    int alert(Alert alert) { return this->alert(alert, {}); }
    // An alert with OK alone, shown without waiting for it: it replaces one shown before.
    virtual void tell(Alert alert, const QString &detail) = 0;
    // A failure or notice that only needs reading (an empty title for a notice).
    virtual void notify(const QString &title, const QString &text) = 0;
};

} // namespace tavrix
