#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedLayout;
class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
class Workspace;
} // namespace tavrix::platform

namespace tavrix {

class ImageToolsFileChooser;
class ImageToolsPanelState;
struct ImageSettings;

namespace imagetools {
struct Motion;
class HintLabel;
class Pill;
class Segmented;
class SwitchToggle;
} // namespace imagetools

// The image tools card: the header, then the drop zone with its load controls, or what was
// loaded with the settings, the size estimate and the export. Reads the panel state and calls
// its actions; changes nothing itself.
class ImageToolsPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{440, 512};

    struct Services {
        ImageToolsPanelState &state;
        ImageToolsFileChooser &chooser;
        platform::Workspace &workspace;
        std::function<void()> onRaise;
        platform::Scheduler &scheduler;
        std::function<bool()> reduceMotion;
        // Shows a toast: what went wrong where the user asked for something visible.
        std::function<void(const QString &text, const QString &symbol)> notify;
    };

    explicit ImageToolsPanelView(Services services, QWidget *parent = nullptr);

    // Whether the format segment can be chosen here; HEIC may not be writable.
    void setHeicAvailable(bool available);

    imagetools::Pill &pastePill() const { return *m_paste; }
    imagetools::Pill &choosePill() const { return *m_choose; }
    imagetools::Pill &exportPill() const { return *m_export; }
    imagetools::Pill &copyPill() const { return *m_copy; }
    imagetools::Pill &cancelPill() const { return *m_cancel; }
    imagetools::Segmented &formats() const { return *m_formats; }
    imagetools::Segmented &modes() const { return *m_modes; }
    QLineEdit &longestField() const { return *m_longest; }
    QLabel &detailsLine() const { return *m_details; }
    QLabel &estimateLine() const { return *m_estimateLine; }
    QLabel &exportCounter() const { return *m_counter; }
    QLabel &confirmation() const { return *m_confirmation; }
    imagetools::HintLabel &emptyHint() const { return *m_emptyHint; }
    imagetools::HintLabel &loadedHint() const { return *m_loadedHint; }
    QPushButton &revealButton() const { return *m_reveal; }
    bool dropTargeted() const { return m_dropTargeted; }
    // The thumbnails made so far: only those the strip has shown.
    const QList<QWidget *> &stripCells() const { return m_cells; }

    // Keeps only numbers, at most six of them: "12a3" reads 123, nothing reads 0.
    static qint64 digitsOf(const QString &text);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeEmptyState();
    QWidget *makeLoaded();
    QWidget *makeTopPart();
    QWidget *makeSettingsRows();
    QWidget *makeResizeRow();
    QWidget *makeEstimateAndExport();
    QLineEdit *makeNumberField(const std::function<qint64()> &read, const std::function<void(qint64)> &write,
                               const QString &suffix, int width, QHBoxLayout &row);
    void refresh();
    void refreshTop();
    void refreshStrip();
    void buildVisibleCells();
    void refreshSettings();
    void refreshEstimate();
    void refreshExport();
    void setDropTargeted(bool targeted);
    void editSettings(const std::function<void(ImageSettings &)> &edit);
    QWidget *window() const;
    imagetools::Motion motion() const;

    Services m_services;
    bool m_dropTargeted = false;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_dropZone = nullptr;
    imagetools::HintLabel *m_emptyHint = nullptr;
    QWidget *m_loadingMark = nullptr;
    imagetools::Pill *m_choose = nullptr;
    imagetools::Pill *m_paste = nullptr;
    QWidget *m_previewRow = nullptr;
    QLabel *m_previewThumb = nullptr;
    QLabel *m_previewName = nullptr;
    QLabel *m_details = nullptr;
    QWidget *m_sourceBar = nullptr;
    QLabel *m_barIcon = nullptr;
    QLabel *m_barTitle = nullptr;
    QWidget *m_strip = nullptr;
    QWidget *m_stripCells = nullptr;
    QStringList m_stripKeys;
    QList<QWidget *> m_cells;
    imagetools::Segmented *m_formats = nullptr;
    QWidget *m_qualityRow = nullptr;
    QSlider *m_quality = nullptr;
    QLabel *m_qualityValue = nullptr;
    imagetools::Segmented *m_modes = nullptr;
    QWidget *m_percentBox = nullptr;
    QWidget *m_longestBox = nullptr;
    QWidget *m_dimensionsBox = nullptr;
    QLineEdit *m_percent = nullptr;
    QLineEdit *m_longest = nullptr;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    imagetools::SwitchToggle *m_stripSwitch = nullptr;
    QLabel *m_estimateLine = nullptr;
    QWidget *m_estimateSpinner = nullptr;
    imagetools::HintLabel *m_loadedHint = nullptr;
    QWidget *m_idleExport = nullptr;
    QWidget *m_busyExport = nullptr;
    imagetools::Pill *m_export = nullptr;
    imagetools::Pill *m_copy = nullptr;
    imagetools::Pill *m_cancel = nullptr;
    QLabel *m_counter = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_confirmationRow = nullptr;
    QLabel *m_confirmation = nullptr;
    QPushButton *m_reveal = nullptr;
};

} // namespace tavrix
