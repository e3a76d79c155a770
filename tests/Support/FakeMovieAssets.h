#pragma once

#include "Platform/Media/MovieAssets.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace tavrix::test {

// Answers scripted per path; an unscripted path reads as `written` when a file is there (one an
// export just wrote) and fails as an unreadable file would otherwise.
class FakeMovieAssets final : public platform::MovieAssets {
public:
    void script(const QString &path, platform::MovieInfoResult answer) { m_answers.insert(path, std::move(answer)); }

    platform::MovieInfoResult written = platform::MovieInfo{2.0, {{1920, 1080, 0, 30.0, std::nullopt}}, {}};

    QCoro::Task<platform::MovieInfoResult> load(QString path) override
    {
        loaded << path;
        const auto found = m_answers.constFind(path);
        if (found == m_answers.constEnd() && QFileInfo::exists(path))
            co_return platform::MovieInfoResult(written); // a copy: QCoro moves from what it is given
        if (found == m_answers.constEnd())
            co_return platform::MediaError{QStringLiteral("Could not open the movie ") + path};
        co_return *found;
    }

    QStringList loaded;

private:
    QHash<QString, platform::MovieInfoResult> m_answers;
};

} // namespace tavrix::test
