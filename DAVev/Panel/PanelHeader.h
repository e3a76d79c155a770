#pragma once

#include <QWidget>

#include <optional>

namespace tavrix {

struct PanelHeaderOptions {
    std::optional<QString> icon;
    std::optional<QString> hotkey;
    std::optional<int> count;
    QWidget *trailing = nullptr; // taken over by the header
};

// A panel's title row: optional symbol, title, optional count badge, flexible space,
// optional trailing controls and optional hotkey badge.
class PanelHeader : public QWidget {
    Q_OBJECT
public:
    using Options = PanelHeaderOptions;

    explicit PanelHeader(const QString &title, Options options = {}, QWidget *parent = nullptr);
};

} // namespace tavrix
