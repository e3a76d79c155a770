#pragma once

#include "DAVev/AirDrop/AirDropService.h"

#include <QWidget>

#include <functional>

namespace tavrix::platform {
class Pasteboard;
class Scheduler;
} // namespace tavrix::platform

namespace tavrix {

class AirDropDropTray;
class PanelLabel;
class PanelPlainButton;

// The sending panel's content: a drop tray, a card for what the clipboard holds, a row that
// chooses files, and a hint line. It reports what to send; it sends nothing itself.
class AirDropPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{372, 468};
    static constexpr double hintLife = 3.0;

    struct Callbacks {
        std::function<void(const QVariantList &)> onSend;
        std::function<void()> onRaise;
        // The files the user picks in a dialog over the window of `asker`, or none when
        // cancelled; tests never open a dialog.
        std::function<QList<QUrl>(QWidget &asker)> chooseFiles;
    };

    AirDropPanelView(platform::Pasteboard &pasteboard, platform::Scheduler &scheduler, Callbacks callbacks,
                     QWidget *parent = nullptr);

    // Reads the clipboard for the card.
    // Reads the clipboard and shows what it holds once its owner answered.
    void refreshPreview();
    void showHint(const QString &text);

    // The card's button: the clipboard read afresh.
    void sendClipboard();
    void chooseFiles();
    void drop(const QList<QUrl> &files);

    AirDropDropTray &tray() const { return *m_tray; }
    QWidget &card() const { return *m_card; }
    PanelPlainButton &sendPill() const { return *m_sendPill; }
    PanelPlainButton &filesRow() const { return *m_filesRow; }
    QString cardTitle() const;
    // The whole detail; the card cuts it to its width.
    QString cardDetail() const;
    QString hint() const;

private:
    void showPreview(const AirDropService::ClipboardPreview &preview);
    QWidget *makeCard();
    QWidget *makeFilesRow();

    platform::Pasteboard &m_pasteboard;
    platform::Scheduler &m_scheduler;
    Callbacks m_callbacks;
    AirDropDropTray *m_tray = nullptr;
    QWidget *m_card = nullptr;
    PanelLabel *m_thumbnail = nullptr;
    PanelLabel *m_cardTitle = nullptr;
    PanelLabel *m_cardDetail = nullptr;
    QString m_detail;
    PanelPlainButton *m_sendPill = nullptr;
    PanelPlainButton *m_filesRow = nullptr;
    PanelLabel *m_hint = nullptr;
};

} // namespace tavrix
