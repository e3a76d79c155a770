#pragma once

#include "Platform/Media/MoviePlayer.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tavrix {

// Where the editor stands with its take, and the player of the attached take; the window's
// faces follow `changed`. Main thread only.
class VideoEditorModel final : public QObject {
    Q_OBJECT
public:
    enum class Phase { preparing, ready, failed };

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    platform::MoviePlayer *player() const { return m_player.get(); }
    const QString &sourcePath() const { return m_sourcePath; }
    // Replaces the source and its player; the phase becomes ready.
    void attach(const QString &sourcePath, std::unique_ptr<platform::MoviePlayer> player);

signals:
    void changed();

private:
    Phase m_phase = Phase::preparing;
    QString m_sourcePath;
    std::unique_ptr<platform::MoviePlayer> m_player;
};

} // namespace tavrix
