#pragma once

#include "tests/Support/TestHome.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrix::test {

// What a recording test plays into the private sound server, and the compositor it may run under.
constexpr double systemTone = 440;
constexpr double microphoneTone = 880;

inline std::vector<float> tone(double hertz, int frames)
{
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = float(0.4 * std::sin(2 * M_PI * hertz * i / 44100));
    return samples;
}

// A tone played into the test sink by paplay, from a WAV file made here.
class SinkTone {
public:
    SinkTone()
    {
        const std::vector<float> samples = tone(systemTone, 44100 * 20);
        const QString path = TestHome::path() + "/tone.wav";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const quint32 bytes = quint32(samples.size() * sizeof(float));
        auto u32 = [&file](quint32 v) { file.write(reinterpret_cast<const char *>(&v), 4); };
        auto u16 = [&file](quint16 v) { file.write(reinterpret_cast<const char *>(&v), 2); };
        file.write("RIFF");
        u32(36 + bytes);
        file.write("WAVEfmt ");
        u32(16), u16(3), u16(2), u32(44100), u32(44100 * 8), u16(8), u16(32);
        file.write("data");
        u32(bytes);
        file.write(reinterpret_cast<const char *>(samples.data()), bytes);
        file.close();
        m_player.start("paplay", {"--device=test_sink", path});
        m_player.waitForStarted();
    }
    ~SinkTone()
    {
        m_player.kill();
        m_player.waitForFinished();
    }

private:
    QProcess m_player;
};

// The test microphone: a pipe source fed with a tone by a thread; the pipe paces the writes.
class PipeMicrophone {
public:
    PipeMicrophone()
    {
        m_fifo = TestHome::path() + "/microphone.fifo";
        QProcess load;
        load.start("pactl", {"load-module", "module-pipe-source", "source_name=test_microphone", "file=" + m_fifo,
                             "format=float32le", "rate=44100", "channels=2"});
        load.waitForFinished();
        m_module = QString::fromLatin1(load.readAllStandardOutput()).trimmed();
        QProcess::execute("pactl", {"set-default-source", "test_microphone"});
        m_fd = ::open(QFile::encodeName(m_fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        m_feeder = std::thread([this] {
            const std::vector<float> samples = tone(microphoneTone, 44100);
            const auto *bytes = reinterpret_cast<const char *>(samples.data());
            const size_t total = samples.size() * sizeof(float);
            size_t at = 0;
            // The source reads at the sound card's pace; a stop wakes the wait at once.
            pollfd watched[2] = {{m_fd, POLLOUT, 0}, {m_stop, POLLIN, 0}};
            while (m_fd >= 0 && ::poll(watched, 2, -1) > 0 && !watched[1].revents) {
                const ssize_t written = ::write(m_fd, bytes + at, std::min<size_t>(4096, total - at));
                if (written < 0 && errno != EAGAIN)
                    break;
                at = written > 0 ? (at + size_t(written)) % total : at;
            }
        });
    }
    ~PipeMicrophone()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(m_stop, &one, sizeof one);
        m_feeder.join();
        ::close(m_fd);
        ::close(m_stop);
        QProcess::execute("pactl", {"unload-module", m_module});
    }

private:
    QString m_fifo;
    QString m_module;
    int m_fd = -1;
    int m_stop = eventfd(0, EFD_CLOEXEC);
    std::thread m_feeder;
};

// Starts xcompmgr for the composited runs and stops it at the end.
class Compositor {
public:
    explicit Compositor(bool on)
    {
        if (on) {
            m_process.start("xcompmgr", {});
            m_process.waitForStarted();
        }
    }
    ~Compositor()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
};

} // namespace tavrix::test
