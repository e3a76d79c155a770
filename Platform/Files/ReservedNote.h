#pragma once

#include <QString>

#include <optional>

namespace tavrix::platform {

// A few lines that must reach the disk when nothing else can: the file is made and its room
// reserved at start, while there is room, and held open. Written in place, it needs no new
// block and no write to its folder, so a full disk or a folder that stopped taking writes
// does not stop it. What the previous process left is read and emptied at start.
class ReservedNote {
public:
    static constexpr qint64 capacity = 4096;

    explicit ReservedNote(QString path);
    ~ReservedNote();
    ReservedNote(const ReservedNote &) = delete;
    ReservedNote &operator=(const ReservedNote &) = delete;

    // What the previous process wrote, empty when nothing.
    const QString &leftLastTime() const { return m_leftLastTime; }

    // Replaces the note with `text` (UTF-8, cut to the capacity on a character boundary).
    // Returns why it could not, with the path.
    std::optional<QString> write(const QString &text);

private:
    void open();
    void takeLeftText();

    QString m_path;
    int m_fd = -1;
    QString m_openError;
    QString m_leftLastTime;
};

} // namespace tavrix::platform
