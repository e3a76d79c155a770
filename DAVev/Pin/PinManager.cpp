#include "DAVev/Pin/PinManager.h"

#include "DAVev/Panel/PanelFileDialog.h"
#include "DAVev/Pin/PinnedImageWindow.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QFileDialog>
#include <QImageReader>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace tavrix {

PinManager::PinManager(Services services, QObject *parent) : QObject(parent), m_services(std::move(services)) {}

PinManager::~PinManager() = default;

void PinManager::pin(const QImage &image)
{
    const QPointer<PinManager> self(this);
    auto window = std::make_unique<PinnedImageWindow>(image, m_services.screens, m_services.pasteboard,
                                                      [self](PinnedImageWindow &closed) {
                                                          if (self)
                                                              self->dismiss(closed);
                                                      });
    PinnedImageWindow &shown = *window;
    m_windows.push_back(std::move(window));
    shown.place(++m_counter);
    shown.show();
    shown.raise();
    shown.activateWindow();
}

void PinManager::pinFromClipboard(std::function<void(bool pinned)> done)
{
    m_services.pasteboard.read({platform::Pasteboard::Selection::clipboard, {platform::Pasteboard::anyImage}}, this,
                               [this, done = std::move(done)](const platform::Pasteboard::Reading &reading) {
                                   const auto image = reading.contents.image();
                                   if (image && !image->isNull())
                                       pin(*image);
                                   if (done)
                                       done(image && !image->isNull());
                               });
}

void PinManager::pinFromFile()
{
    const auto path = m_services.chooseFile ? m_services.chooseFile() : std::nullopt;
    if (!path)
        return;
    const QImage image(*path);
    if (!image.isNull())
        pin(image);
}

void PinManager::closeAll()
{
    for (const auto &window : m_windows)
        window->hide();
    m_windows.clear();
}

std::vector<PinnedImageWindow *> PinManager::windows() const
{
    std::vector<PinnedImageWindow *> open;
    for (const auto &window : m_windows)
        open.push_back(window.get());
    return open;
}

// The close control runs inside the window's own button: the window goes once that returns.
void PinManager::dismiss(PinnedImageWindow &window)
{
    window.hide();
    const auto found = std::find_if(m_windows.begin(), m_windows.end(), [&](const auto &open) { return open.get() == &window; });
    if (found == m_windows.end())
        return;
    found->release()->deleteLater();
    m_windows.erase(found);
}

std::optional<QString> PinManager::openImageDialog()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const std::unique_ptr<QFileDialog> dialog(PanelFileDialog::create(nullptr));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().constFirst();
}

} // namespace tavrix
