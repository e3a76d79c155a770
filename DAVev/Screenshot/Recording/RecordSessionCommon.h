#pragma once

#include "DAVev/Screenshot/CaptureSpace.h"
#include "Platform/Desktop/Screens.h"

#include <QString>

// What the files of RecordSession share: the log category, the reason of a finished flow, the
// preference keys and the flow's numbers.
namespace tavrix::recordsession {

inline const QString sessionCategory = QStringLiteral("record");
inline const QString sessionCompleted = QStringLiteral("completed");
inline const QString sessionClickFxKey = QStringLiteral("recordClickFx");
inline const QString sessionSeparateAudioKey = QStringLiteral("recordSeparateAudio");
inline const QString sessionCountdownKey = QStringLiteral("recordCountdownSecs");
constexpr double sessionWindowTolerance = 0.5;
constexpr double sessionSelectionMinimum = 8;
constexpr double sessionLevelFall = 0.7;
constexpr double sessionElapsedInterval = 0.25;
constexpr int sessionCountdownDefault = 3;
constexpr int sessionCountdownLongest = 10;

inline CaptureSpace sessionSpace(const platform::Screens &screens)
{
    return CaptureSpace::of(screens);
}

} // namespace tavrix::recordsession
