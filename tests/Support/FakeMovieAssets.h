#pragma once

#include "Platform/Media/MovieAssets.h"

#include <QHash>
#include <QStringList>

namespace tavrix::test {

// Answers scripted per path; an unscripted path fails as an unreadable file would.
class FakeMovieAssets final : public platform::MovieAssets {
public:
    void script(const QString &path, platform::MovieInfoResult answer) { m_answers.insert(path, std::move(answer)); }

    QCoro::Task<platform::MovieInfoResult> load(QString path) override
    {
        loaded << path;
        const auto found = m_answers.constFind(path);
        if (found == m_answers.constEnd())
            co_return platform::MediaError{QStringLiteral("Could not open the movie ") + path};
        co_return *found;
    }

    QStringList loaded;

private:
    QHash<QString, platform::MovieInfoResult> m_answers;
};

} // namespace tavrix::test
