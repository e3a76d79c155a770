#include "DAVev/Translate/TranslatePanelController.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Translate/TranslatePanelView.h"
#include "Platform/Recognition/TextRecognizer.h"

namespace tavrix {

TranslatePanelController::TranslatePanelController(ThemeStore &themeStore, Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_host(themeStore, {QStringLiteral("panel.translate"), baseSize, cornerRadius, TranslatePanelView::contentSize},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] {
                 m_view = new TranslatePanelView(m_model, m_services.pasteboard, m_services.scheduler,
                                                 [self = QPointer(this)] {
                                                     if (self)
                                                         self->hide(true);
                                                 });
                 return m_view;
             })
{
    m_host.setEscapeHandler([self = QPointer(this)] {
        if (self)
            self->hide(true);
        return true;
    });
    connect(&m_model, &TranslateModel::requestTokenChanged, this, [this] { m_runner.start(); });
}

// A recognition still running goes with the panel; the diagnostics centre hears that it ended.
TranslatePanelController::~TranslatePanelController()
{
    m_recognition.end(QStringLiteral("cancelled"));
}

void TranslatePanelController::recognizeAndShow(const QImage &image)
{
    const std::uint64_t token = m_recognition.begin(QStringLiteral("recognizing"));
    auto cancelled = std::make_shared<bool>(false);
    m_recognition.track(InteractionLifecycle::ResourceKind::task, [cancelled] { *cancelled = true; });
    // Reading takes seconds: the panel says so at once and takes the text when it comes.
    m_runner.stop();
    m_host.show();
    m_model.showRecognizing(L(QStringLiteral("translate.status.recognizing")));
    recognize(QPointer(this), image, token, std::move(cancelled));
}

QCoro::Task<void> TranslatePanelController::recognize(QPointer<TranslatePanelController> self, QImage image,
                                                      std::uint64_t token, std::shared_ptr<bool> cancelled)
{
    // A named task: GCC 12 mishandles the lifetime of temporaries inside a co_await expression.
    QCoro::Task<QString> reading =
        self->m_services.recognizer.recognize(std::move(image), platform::TextRecognizer::defaultLanguages);
    QString text;
    try {
        text = co_await std::move(reading);
    } catch (const platform::TextRecognitionError &) {
        // The panel still opens, on an empty text the user can see was not read.
    }
    if (*cancelled || !self || !self->m_recognition.isCurrent(token))
        co_return;
    self->m_recognition.end(QStringLiteral("completed"));
    self->m_model.requestTranslation(text);
}

void TranslatePanelController::hide(bool restoreFocus)
{
    m_recognition.end(QStringLiteral("cancelled"));
    m_runner.stop();
    m_host.hide(restoreFocus);
}

} // namespace tavrix
