#pragma once

#include "Platform/Language/Translator.h"

#include <QString>

#include <functional>

namespace tavrix::platform {

class Scheduler;

// Translates through the `apertium` program, one process per run; a pair is available when its
// package's mode file is installed (checked at each start). Into English only: Debian has no
// pair into the other targets. Main thread only.
class ApertiumTranslator : public Translator {
public:
    static constexpr double timeoutSeconds = 30;
    static constexpr double killGraceSeconds = 1;
    static constexpr qsizetype maxOutputBytes = 4 * 1024 * 1024;

    struct Pair {
        QString source; // BCP 47 language code
        QString target;
        QString mode;
        QString package;
    };
    static const QList<Pair> &pairs();

    struct Locations {
        // The program's path; empty when it is not installed.
        QString program;
        QString dataDir;
        // `apertium` on PATH; `$APERTIUM_DATADIR`, else /usr/share/apertium.
        static Locations fromEnvironment();
    };

    // `locate` is asked at each start, so an installation while Tavrix runs is seen.
    ApertiumTranslator(Scheduler &scheduler, std::function<Locations()> locate = &Locations::fromEnvironment);

    QCoro::Task<std::optional<TranslationOutcome>> translate(QString text, QString sourceId, QString targetId,
                                                             CancellationToken &cancel) override;
    QList<KnownPair> knownPairs() const override;

private:
    Scheduler &m_scheduler;
    std::function<Locations()> m_locate;
};

} // namespace tavrix::platform
