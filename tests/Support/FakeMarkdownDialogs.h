#pragma once

#include "DAVev/Markdown/MarkdownDialogs.h"

#include <QList>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tavrix::test {

// Answers the editor's panels and alerts from a script and records what was asked. An alert
// with no scripted answer takes its first button; a panel with none is cancelled.
class FakeMarkdownDialogs final : public MarkdownDialogs {
public:
    struct SaveAsk {
        std::optional<QString> folder;
    };
    struct ExportAsk {
        QString proposedPath;
        MarkdownExportFormat format;
    };

    std::optional<QString> openDocument(const std::optional<QString> &folder) override
    {
        openFolders.push_back(folder);
        return next(openAnswers);
    }
    std::optional<QString> saveDocument(const std::optional<QString> &folder) override
    {
        saveAsks.push_back({folder});
        return next(saveAnswers);
    }
    std::optional<QString> chooseImage() override { return next(imageAnswers); }
    std::optional<QString> exportDestination(const QString &proposedPath, MarkdownExportFormat format) override
    {
        exportAsks.push_back({proposedPath, format});
        return next(exportAnswers);
    }
    int alert(Alert alert, const QString &detail) override
    {
        alerts.push_back(alert);
        alertBodies.push_back(body(alert, detail));
        if (onAlert)
            std::exchange(onAlert, {})();
        if (alertAnswers.empty())
            return 0;
        const int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }
    // Recorded as the alerts are, and answered by nothing.
    void tell(Alert alert, const QString &detail) override
    {
        alerts.push_back(alert);
        alertBodies.push_back(body(alert, detail));
        ++told;
    }
    void notify(const QString &title, const QString &text) override { notices.push_back({title, text}); }

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> imageAnswers;
    std::deque<std::optional<QString>> exportAnswers;
    std::deque<int> alertAnswers;
    std::vector<QString> alertBodies;

    std::vector<std::optional<QString>> openFolders;
    std::vector<SaveAsk> saveAsks;
    std::vector<ExportAsk> exportAsks;
    std::vector<Alert> alerts;
    std::vector<std::pair<QString, QString>> notices;
    // Run once, while the next alert is open.
    std::function<void()> onAlert;
    int told = 0;

private:
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace tavrix::test
