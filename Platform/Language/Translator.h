#pragma once

#include "Platform/Runtime/CancellationToken.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

namespace tavrix::platform {

struct Translated {
    QString text;
};

struct LanguagePair {
    QString source;
    QString target;
    bool operator==(const LanguagePair &) const = default;
};

// No installed engine translates `source` into `target`; `package` would (empty where the
// system has none). `installed` lists the pairs that work now.
struct PairUnavailable {
    QString source;
    QString target;
    QString package;
    QList<LanguagePair> installed;
};

struct EngineFailed {
    enum class Reason { noEngineProgram, timedOut, engine };
    Reason reason;
    // The engine's own words for `engine`; empty otherwise.
    QString message;
};

using TranslationOutcome = std::variant<Translated, PairUnavailable, EngineFailed>;

// A pair the engine knows: the package that brings it, and whether it works now.
struct KnownPair {
    LanguagePair pair;
    QString package;
    bool installed = false;
};

// Translates text on this machine; the text never leaves it. Main thread only.
class Translator {
public:
    virtual ~Translator() = default;

    // `sourceId` and `targetId` are BCP 47 identifiers ("es", "zh-Hans"). Nothing when `cancel`
    // fires first: the work stops and no outcome is delivered.
    virtual QCoro::Task<std::optional<TranslationOutcome>> translate(QString text, QString sourceId, QString targetId,
                                                                     CancellationToken &cancel) = 0;

    // Every pair the engine could translate, as installed at this moment.
    virtual QList<KnownPair> knownPairs() const = 0;
};

} // namespace tavrix::platform
