#include "DAVev/Translate/TranslateRunner.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Translate/TranslateModel.h"
#include "DAVev/Translate/TranslateTarget.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tavrix {

namespace {

QString languageName(const QString &identifier)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale language = icu::Locale::forLanguageTag(identifier.toStdString(), status);
    if (U_FAILURE(status))
        return identifier;
    const icu::Locale interface = icu::Locale::forLanguageTag(L10n::currentCode().toStdString(), status);
    icu::UnicodeString name;
    language.getDisplayName(U_SUCCESS(status) ? interface : icu::Locale::getEnglish(), name);
    return name.isEmpty() ? identifier : QString(reinterpret_cast<const QChar *>(name.getBuffer()), name.length());
}

QString describeUnavailable(const platform::PairUnavailable &pair)
{
    const QString source = languageName(pair.source);
    const QString target = languageName(pair.target);
    if (!pair.package.isEmpty())
        return L("translate.err.notInstalled", source, target, pair.package);
    QStringList installed;
    for (const platform::LanguagePair &each : pair.installed)
        installed << QStringLiteral("%1 → %2").arg(languageName(each.source), languageName(each.target));
    const QString what = installed.isEmpty() ? L("translate.err.noneInstalled")
                                             : L("translate.err.installed", installed.join(QStringLiteral(", ")));
    return L("translate.err.noEngine", source, target) + QLatin1Char(' ') + what;
}

QString describeFailure(const platform::EngineFailed &failure)
{
    switch (failure.reason) {
    case platform::EngineFailed::Reason::noEngineProgram:
        return L("translate.err.noApertium");
    case platform::EngineFailed::Reason::timedOut:
        return L("translate.err.timeout");
    case platform::EngineFailed::Reason::engine:
        break;
    }
    return L("translate.err.engine", failure.message);
}

// The languages of the pairs that work now, sources first.
QStringList installedLanguages(const QList<platform::KnownPair> &known)
{
    QStringList sources, targets;
    for (const platform::KnownPair &each : known) {
        if (each.installed) {
            sources << each.pair.source;
            targets << each.pair.target;
        }
    }
    sources << targets;
    sources.removeDuplicates();
    return sources;
}

} // namespace

TranslateRunner::TranslateRunner(TranslateModel &model, const platform::LanguageDetector &detector,
                                 platform::Translator &translator)
    : m_model(model), m_detector(detector), m_translator(translator)
{
}

TranslateRunner::~TranslateRunner()
{
    stop();
}

void TranslateRunner::start()
{
    stop();
    // A NUL (from a file or a terminal) would join the words on either side.
    const QString source = QString(m_model.sourceText()).replace(QChar(0), u' ');
    const QString text = source.trimmed();
    if (text.isEmpty())
        return;
    m_model.setStatus(L("translate.status.translating"));
    const QList<platform::KnownPair> known = m_translator.knownPairs();
    const platform::Detection detected = TranslateModel::detectLanguage(m_detector, text, installedLanguages(known));
    if (const auto *unavailable = std::get_if<platform::DetectionUnavailable>(&detected)) {
        m_model.setStatus(L("translate.status.fail", unavailable->reason));
        return;
    }
    const QString sourceId = std::get<QString>(detected);
    const QString targetId = resolveTarget(m_model.targetSelection(), sourceId, known);
    m_cancel = std::make_shared<platform::CancellationToken>();
    run(this, source, sourceId, targetId, m_model.requestToken(), m_cancel);
}

void TranslateRunner::stop()
{
    if (std::shared_ptr<platform::CancellationToken> cancel = std::exchange(m_cancel, nullptr))
        cancel->cancel();
}

QCoro::Task<void> TranslateRunner::run(TranslateRunner *self, QString text, QString sourceId, QString targetId,
                                       std::int64_t token, std::shared_ptr<platform::CancellationToken> cancel)
{
    // A named task: GCC 12 mishandles the lifetime of temporaries inside a co_await expression.
    QCoro::Task<std::optional<platform::TranslationOutcome>> translating =
        self->m_translator.translate(std::move(text), std::move(sourceId), std::move(targetId), *cancel);
    const std::optional<platform::TranslationOutcome> outcome = co_await std::move(translating);
    // A cancelled run may have outlived its runner: nothing of it is touched then.
    if (!outcome || cancel->isCancelled() || self->m_cancel != cancel || self->m_model.requestToken() != token)
        co_return;
    self->m_cancel.reset();
    self->finish(*outcome);
}

void TranslateRunner::finish(const platform::TranslationOutcome &outcome)
{
    if (const auto *translated = std::get_if<platform::Translated>(&outcome)) {
        m_model.setTranslatedText(translated->text);
        m_model.setStatus({});
        return;
    }
    m_model.setStatus(L("translate.status.fail", describe(outcome)));
}

QString TranslateRunner::describe(const platform::TranslationOutcome &failure)
{
    if (const auto *pair = std::get_if<platform::PairUnavailable>(&failure))
        return describeUnavailable(*pair);
    if (const auto *engine = std::get_if<platform::EngineFailed>(&failure))
        return describeFailure(*engine);
    return {};
}

} // namespace tavrix
