#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace tavrix::devtools {

// An orange warning: a symbol and a text, hidden while there is nothing to say.
class WarningRow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbol = QStringLiteral("exclamationmark.circle");
        double size = 11.5;
        double textOpacity = 1;
        int maxLines = 0; // 0: as many as it needs
    };

    static QColor orange(double opacity = 1);

    explicit WarningRow(Look look, QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    std::optional<QString> message() const;

private:
    Look m_look;
    QLabel *m_text;
};

} // namespace tavrix::devtools
