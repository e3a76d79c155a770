#pragma once

#include "DAVev/DevTools/ToolServices.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace tavrix {

class MenuButton;
class SegmentedBar;
class ToolField;

namespace devtools {
class Pill;
class WarningRow;
} // namespace devtools

// The time tab: a Unix timestamp and a wall-clock date in one of nine zones, converted as
// either is typed, and a live clock until the user edits. The clock runs only while the panel
// is visible and live.
class TimestampToolView : public QWidget {
    Q_OBJECT
public:
    TimestampToolView(DevToolsServices services, bool isPanelVisible, QWidget *parent = nullptr);
    ~TimestampToolView() override;

    void setPanelVisible(bool visible);
    bool isLive() const { return m_live; }
    bool isMillis() const { return m_millis; }
    bool isClockRunning() const { return m_clock.isValid() && !m_clock.isCancelled(); }

    ToolField &unixField() const { return *m_unix; }
    ToolField &dateField() const { return *m_date; }
    devtools::Pill &nowPill() const { return *m_now; }
    SegmentedBar &unitToggle() const { return *m_unit; }
    MenuButton &zonePicker() const { return *m_zone; }
    // The ISO line's text while it shows; the out-of-range line takes its place otherwise.
    std::optional<QString> isoLine() const;
    const QLabel &isoLabel() const { return *m_iso; }
    std::optional<QString> rangeLine() const;

    void chooseZone(int index);
    void setMillis(bool millis);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *labelled(const QString &key, QWidget *content);
    void restartClock();
    void tick();
    void fillNow(std::optional<bool> millis = std::nullopt);
    void setLive(bool live);
    void unixEdited();
    void dateEdited();
    void takeNow();
    // Writes the date of `value` when the zone's calendar can, and shows the ISO or range line.
    void showInstant(double value);
    void refreshLines();
    void fitIsoLine();

    DevToolsServices m_services;
    bool m_panelVisible;
    bool m_millis = false;
    int m_zoneIndex = 0;
    bool m_live = true;
    platform::TimerHandle m_clock;
    ToolField *m_unix;
    SegmentedBar *m_unit;
    devtools::Pill *m_now;
    ToolField *m_date;
    MenuButton *m_zone;
    QLabel *m_iso;
    devtools::WarningRow *m_range;
};

} // namespace tavrix
