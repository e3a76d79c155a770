#include "DAVev/Screenshot/VideoEditor/VideoEditorView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"

#include <QKeyEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr int faceSpacing = 14;
constexpr double faceSpinnerSize = 32;
constexpr double faceSymbolSize = 30;

QWidget *blackFace()
{
    auto *face = new QWidget;
    face->setAutoFillBackground(true);
    QPalette palette = face->palette();
    palette.setColor(QPalette::Window, Qt::black);
    face->setPalette(palette);
    return face;
}

} // namespace

VideoEditorView::VideoEditorView(VideoEditorModel &model, const VideoEditorServices &services, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_model(model), m_services(services), m_callbacks(std::move(callbacks)), m_faces(new QStackedLayout(this)),
      m_preparing(makePreparingFace()), m_failed(makeFailedFace()), m_empty(new QWidget)
{
    setObjectName(QStringLiteral("videoEditorView"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(minimumContentSize);
    for (QWidget *face : {m_preparing, m_failed, m_empty})
        m_faces->addWidget(face);
    QObject::connect(&model, &VideoEditorModel::changed, this, [this] { follow(); });
    QObject::connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, [this] { followLanguage(); });
    follow();
}

// A window opened before a language change takes the new language as the panels do.
void VideoEditorView::followLanguage()
{
    for (const auto &[label, key] : m_faceTexts)
        label->setText(L(key));
    m_ok->setText(L(QStringLiteral("common.ok")));
}

QWidget *VideoEditorView::makeFace(QWidget *top, const QString &textKey, QWidget *bottom)
{
    QWidget *face = blackFace();
    auto *column = new QVBoxLayout(face);
    column->setSpacing(faceSpacing);
    column->addStretch(1);
    column->addWidget(top, 0, Qt::AlignHCenter);
    auto *text = new PanelLabel(L(textKey), PanelText::font(13, QFont::Medium), PanelInk::white(0.85));
    m_faceTexts.emplace_back(text, textKey);
    column->addWidget(text, 0, Qt::AlignHCenter);
    if (bottom)
        column->addWidget(bottom, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return face;
}

QWidget *VideoEditorView::makePreparingFace()
{
    auto *spinner = new PanelSpinner(faceSpinnerSize, Qt::white, m_services.scheduler);
    QWidget *face = makeFace(spinner, QStringLiteral("video.preparing"));
    face->setObjectName(QStringLiteral("preparingFace"));
    return face;
}

QWidget *VideoEditorView::makeFailedFace()
{
    auto *ok = new PanelPrimaryButton(L(QStringLiteral("common.ok")), std::nullopt, PanelInk::accent(), Qt::white,
                                      [this] { m_callbacks.onDiscard(); }, m_services.scheduler);
    ok->setObjectName(QStringLiteral("ok"));
    m_ok = ok;
    QWidget *face = makeFace(SymbolBadge::plain(QStringLiteral("exclamationmark.triangle.fill"), faceSymbolSize,
                                                PanelInk::rgb(1, 0.8, 0, 0.9)),
                             QStringLiteral("video.prepare.failed"), ok);
    face->setObjectName(QStringLiteral("failedFace"));
    return face;
}

QWidget *VideoEditorView::currentFace() const
{
    return m_faces->currentWidget();
}

// The editor is made once, when the take is first ready, and keeps its state from then on.
void VideoEditorView::follow()
{
    switch (m_model.phase()) {
    case VideoEditorModel::Phase::preparing:
        m_faces->setCurrentWidget(m_preparing);
        return;
    case VideoEditorModel::Phase::failed:
        m_faces->setCurrentWidget(m_failed);
        return;
    case VideoEditorModel::Phase::ready:
        break;
    }
    if (!m_model.player() || m_model.sourcePath().isEmpty()) {
        m_faces->setCurrentWidget(m_empty);
        return;
    }
    if (!m_content) {
        m_content = new EditorContentView(*m_model.player(), m_model.sourcePath(), m_services, m_callbacks);
        m_faces->addWidget(m_content);
    }
    m_faces->setCurrentWidget(m_content);
    setFocus();
}

void VideoEditorView::resumeEditing()
{
    if (m_content)
        m_content->resumeEditing();
}

void VideoEditorView::keyPressEvent(QKeyEvent *event)
{
    const bool ready = m_content && currentFace() == m_content;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (ready)
            m_content->handleEscape();
        else
            m_callbacks.onDiscard();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ready)
            m_content->save();
        else if (currentFace() == m_failed)
            m_callbacks.onDiscard();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace tavrix
