#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QRegion;
class QWidget;

namespace tavrix {

namespace platform {
class OpaqueOutline;
}

// A small dark label under a control the moment the pointer enters it, gone the moment it
// leaves, the control's window hides or loses its screen, or any menu opens. It never takes a
// click and is not kept on the screen at an edge. The label's text is taken when it shows.
class InstantTooltip : public QObject {
    Q_OBJECT
public:
    static constexpr double fontSize = 11;
    static constexpr int gap = 6;

    InstantTooltip(QWidget &control, QString text);
    ~InstantTooltip() override;

    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    // The label window while it shows, else none.
    QWidget *label() const { return m_label.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();
    void hide();
    void paintLabel(const QRegion &exposed);

    QWidget &m_control;
    QString m_text;
    QString m_shownText;
    QPointer<QWidget> m_label;
    std::unique_ptr<platform::OpaqueOutline> m_outline;
};

} // namespace tavrix
