#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tavrix::platform {

// Writes that never leave a half-written file and never expose user data to other users:
// the bytes go to a temporary file opened with the final mode, are flushed to disk, and
// the temporary file is renamed over the target.
class AtomicFile {
public:
    // Whether the folders on the way to the file are made (0700) when missing. A document the
    // user placed is never written into a folder that has gone away since.
    enum class Folders { create, mustExist };

    struct NewFileFailure {
        QString message;
        // Something already has the name: the caller may try another one.
        bool nameTaken = false;
    };

    // Returns an error text (with the path and the system's reason) on failure.
    static std::optional<QString> write(const QString &path, const QByteArray &bytes, int mode = 0600,
                                        Folders folders = Folders::create);
    // The same, but a file that exists at `path` when the new one is put in place stays as it
    // is and the write fails.
    static std::optional<NewFileFailure> writeNew(const QString &path, const QByteArray &bytes, int mode = 0600,
                                                  Folders folders = Folders::create);

    // Makes a new hidden file beside `path` with `mode` from the first byte, lets `fill` write
    // it (false with errno set when it cannot) and flushes it to disk; `temporary` names it, for
    // the caller to move into place or remove. On failure nothing is left and the error says why.
    static std::optional<QString> writeBeside(const QString &path, const std::function<bool(int fd)> &fill,
                                              QString &temporary, int mode = 0600);
    static std::optional<QString> writeBeside(const QString &path, const QByteArray &bytes, QString &temporary,
                                              int mode = 0600);

    // Removes what writes to `path` cut off midway (by a kill or a power loss) left beside it:
    // regular files of exactly the hidden temporary name these writes use (case and all), never
    // a link or a folder, nothing else. Returns how many went. Only for a start, before its
    // store writes.
    static int sweepLeftovers(const QString &path);
    // The same for every file in `folder` whose write was for a name `ours` accepts.
    static int sweepLeftoversIn(const QString &folder, const std::function<bool(const QString &target)> &ours);
    // The file name a temporary file of these writes was made for, when `name` is one.
    static std::optional<QString> leftoverTarget(const QString &name);

    // Creates the folder and any missing parents with `mode`; an existing folder is left as it is.
    static std::optional<QString> ensureFolder(const QString &path, int mode = 0700);

private:
    static std::optional<NewFileFailure> put(const QString &path, const QByteArray &bytes, int mode, Folders folders, bool replace);
};

} // namespace tavrix::platform
