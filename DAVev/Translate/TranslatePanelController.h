#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Panel/ToolPanelHost.h"
#include "DAVev/Translate/TranslateModel.h"
#include "DAVev/Translate/TranslateRunner.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>

namespace tavrix::platform {
class LanguageDetector;
class Pasteboard;
class TextRecognizer;
class Translator;
}

namespace tavrix {

class ThemeStore;
class TranslatePanelView;

// The translation panel: reads the text of a captured image, shows it and translates it on this
// machine; each new request starts a translation. A hide drops a recognition and a translation
// still running, so nothing runs while the panel is hidden. Main thread only.
class TranslatePanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{420, 460};
    static constexpr double cornerRadius = 18;

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        ToolPanelHost::RememberFocus rememberFocus;
        platform::TextRecognizer &recognizer;
        const platform::LanguageDetector &detector;
        platform::Translator &translator;
        platform::Pasteboard &pasteboard;
    };

    TranslatePanelController(ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~TranslatePanelController() override;

    // Shows the panel reading the image's text in the default languages, then fills it with the
    // text; a failed recognition shows an empty text. A recognition still running gives way to
    // this one.
    void recognizeAndShow(const QImage &image);
    void hide(bool restoreFocus);
    bool isVisible() const { return m_host.isVisible(); }

    const InteractionLifecycle &recognition() const { return m_recognition; }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    TranslatePanelView *view() const { return m_view; }
    TranslateModel &model() { return m_model; }
    bool isTranslating() const { return m_runner.isRunning(); }

private:
    static QCoro::Task<void> recognize(QPointer<TranslatePanelController> self, QImage image, std::uint64_t token,
                                       std::shared_ptr<bool> cancelled);

    Services m_services;
    InteractionLifecycle m_recognition{QStringLiteral("translate.ocr")};
    TranslateModel m_model;
    TranslateRunner m_runner{m_model, m_services.detector, m_services.translator};
    TranslatePanelView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
