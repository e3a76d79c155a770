#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrix::platform {
class Pasteboard;
class Scheduler;
}

namespace tavrix {

class MenuButton;
class TranslateModel;

// The translation panel's content: the title with the target picker and the close button, the
// editable source text and the result, and a footer to translate again and copy the result.
// Bound both ways to the model; starts no translation itself.
class TranslatePanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{420, 460};
    static constexpr double copiedSeconds = 1.4;

    TranslatePanelView(TranslateModel &model, platform::Pasteboard &pasteboard, platform::Scheduler &scheduler,
                       std::function<void()> onClose, QWidget *parent = nullptr);

    MenuButton &picker() const { return *m_picker; }
    QPlainTextEdit &source() const { return *m_source; }
    QLabel &result() const { return *m_result; }
    QPushButton &retranslateButton() const { return *m_retranslate; }
    QPushButton &copyButton() const { return *m_copy; }

    // Ctrl+C: the editor's own copy while it holds a selection, else the result's.
    void copyShortcut();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader(std::function<void()> onClose);
    QWidget *makeBody();
    QWidget *makeFooter();
    void showSource();
    void showResult();
    void showCopied(bool copied);
    void copyResult();

    TranslateModel &m_model;
    platform::Pasteboard &m_pasteboard;
    platform::Scheduler &m_scheduler;
    MenuButton *m_picker = nullptr;
    QPlainTextEdit *m_source = nullptr;
    // Why a paste or drop into the source was not taken, shown where the translation goes
    // until the source changes.
    std::optional<QString> m_refusal;
    QLabel *m_result = nullptr;
    QPushButton *m_retranslate = nullptr;
    QPushButton *m_copy = nullptr;
};

} // namespace tavrix
