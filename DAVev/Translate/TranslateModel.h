#pragma once

#include "Platform/Language/LanguageDetector.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tavrix {

// The state the translation panel and its view share; each change of `requestToken` asks the
// view to start a translation. Kept in memory only. Main thread only.
class TranslateModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &sourceText() const { return m_sourceText; }
    const QString &translatedText() const { return m_translatedText; }
    const QString &status() const { return m_status; }
    const QString &targetSelection() const { return m_targetSelection; }
    std::int64_t requestToken() const { return m_requestToken; }

    void setSourceText(const QString &text);
    void setTranslatedText(const QString &text);
    void setStatus(const QString &text);
    void setTargetSelection(const QString &id);

    // A new text to translate: clears the result and the status, then raises the token.
    void requestTranslation(const QString &text);
    // Translates the current text again: clears the result (a failure text stays until the
    // next start replaces it), then raises the token.
    void rerun();
    // The text is still being read: no source, no result, `status` says so.
    void showRecognizing(const QString &status);

    // The text's dominant language; "en" when none is found; or why the detector could not run.
    // A short text is weighed against the languages `candidates` names first.
    static platform::Detection detectLanguage(const platform::LanguageDetector &detector, const QString &text,
                                  const QStringList &candidates);

signals:
    void sourceTextChanged();
    void translatedTextChanged();
    void statusChanged();
    void targetSelectionChanged();
    void requestTokenChanged();

private:
    void raiseToken();

    QString m_sourceText;
    QString m_translatedText;
    QString m_status;
    QString m_targetSelection = QStringLiteral("auto");
    std::int64_t m_requestToken = 0;
};

} // namespace tavrix
