#include "DAVev/Translate/TranslateModel.h"

#include "Platform/Language/LanguageDetector.h"

namespace tavrix {

namespace {

// Every assignment notifies, as the view redraws on each.
template <typename Signal>
void assign(TranslateModel *model, QString &field, const QString &value, Signal signal)
{
    field = value;
    emit(model->*signal)();
}

} // namespace

void TranslateModel::setSourceText(const QString &text)
{
    assign(this, m_sourceText, text, &TranslateModel::sourceTextChanged);
}

void TranslateModel::setTranslatedText(const QString &text)
{
    assign(this, m_translatedText, text, &TranslateModel::translatedTextChanged);
}

void TranslateModel::setStatus(const QString &text)
{
    assign(this, m_status, text, &TranslateModel::statusChanged);
}

void TranslateModel::setTargetSelection(const QString &id)
{
    assign(this, m_targetSelection, id, &TranslateModel::targetSelectionChanged);
}

void TranslateModel::requestTranslation(const QString &text)
{
    setSourceText(text);
    setTranslatedText({});
    setStatus({});
    raiseToken();
}

void TranslateModel::showRecognizing(const QString &status)
{
    setSourceText({});
    setTranslatedText({});
    setStatus(status);
}

void TranslateModel::rerun()
{
    setTranslatedText({});
    raiseToken();
}

void TranslateModel::raiseToken()
{
    ++m_requestToken;
    emit requestTokenChanged();
}

platform::Detection TranslateModel::detectLanguage(const platform::LanguageDetector &detector, const QString &text,
                                       const QStringList &candidates)
{
    return detector.detect(text, candidates);
}

} // namespace tavrix
