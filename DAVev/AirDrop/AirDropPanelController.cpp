#include "DAVev/AirDrop/AirDropPanelController.h"

#include "DAVev/AirDrop/AirDropPanelView.h"
#include "DAVev/AirDrop/AirDropService.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Panel/PanelFileDialog.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>

#include <memory>

namespace tavrix {

AirDropPanelController::AirDropPanelController(Services services, ThemeStore &themeStore, ToolPanelHost::Services hostServices,
                                               QObject *parent)
    : ToolPanelController(themeStore, {QStringLiteral("panel.airdrop"), baseSize, cornerRadius, AirDropPanelView::contentSize},
                          std::move(hostServices), parent)
    , m_services(std::move(services))
{
    // Coming back to the application re-reads the clipboard while the panel is up.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible() && m_view)
            m_view->refreshPreview();
    });
}

AirDropPanelController::~AirDropPanelController() = default;

QList<QUrl> AirDropPanelController::chooseFilesInDialog(QWidget &asker)
{
    const std::unique_ptr<QFileDialog> dialog(PanelFileDialog::create(&asker));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedUrls();
}

QWidget *AirDropPanelController::makeView()
{
    m_view = new AirDropPanelView(m_services.pasteboard, m_services.scheduler,
                                  {
                                      .onSend = [self = QPointer(this)](const QVariantList &items) {
                                          if (self)
                                              self->sendAndClose(items);
                                      },
                                      .onRaise = [self = QPointer(this)] {
                                          if (self)
                                              self->raise();
                                      },
                                      .chooseFiles = m_services.chooseFiles,
                                  });
    return m_view;
}

void AirDropPanelController::show()
{
    Log::event(QStringLiteral("airdrop"), QStringLiteral("panel show"));
    ToolPanelController::show();
    m_view->refreshPreview();
}

void AirDropPanelController::raise()
{
    if (QWidget *panel = window())
        panel->raise();
}

void AirDropPanelController::sendAndClose(const QVariantList &items)
{
    // The picker comes next and takes the keyboard: no focus goes back.
    hide(false);
    m_services.scheduler.after(sendDelay, [self = QPointer(this), items] {
        if (self)
            self->send(items);
    });
}

void AirDropPanelController::send(const QVariantList &items)
{
    if (m_services.airDrop.send(items))
        return;
    // The panel is gone already: without a word the user would think the items went.
    const bool folders = AirDropService::check(items) == AirDropService::Refusal::folder;
    const QString text = L(folders ? QStringLiteral("airdrop.folders") : QStringLiteral("airdrop.unavailable"));
    Log::error(QStringLiteral("airdrop"), QStringLiteral("nothing sent: ") + text);
    if (m_services.toast)
        m_services.toast(text, QStringLiteral("exclamationmark.triangle.fill"));
}

} // namespace tavrix
