#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The translation panel's content: the title with its close button and the text recognised in
// the capture, read-only and selectable.
class TranslatePanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{420, 460};

    TranslatePanelView(platform::Scheduler &scheduler, std::function<void()> onClose, QWidget *parent = nullptr);

    void setText(const QString &text);
    QPlainTextEdit &source() const { return *m_source; }

private:
    QWidget *makeHeader(platform::Scheduler &scheduler, std::function<void()> onClose);
    QWidget *makeBody();

    QPlainTextEdit *m_source = nullptr;
};

} // namespace tavrix
