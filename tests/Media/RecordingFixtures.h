#pragma once

#include "tests/Support/TestHome.h"

#include <QFile>
#include <QProcess>

#include <cmath>
#include <memory>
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

// A tone played into a sink by paplay, from a WAV file made here.
class PlayedTone {
public:
    PlayedTone(double hertz, const QString &sink)
    {
        const std::vector<float> samples = tone(hertz, 44100 * 20);
        const QString path = TestHome::path() + "/tone-" + sink + ".wav";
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
        m_player.start("paplay", {"--device=" + sink, path});
        m_player.waitForStarted();
    }
    ~PlayedTone()
    {
        m_player.kill();
        m_player.waitForFinished();
    }

private:
    QProcess m_player;
};

// The system audio: the tone played into the test sink, the default output.
struct SinkTone : PlayedTone {
    SinkTone() : PlayedTone(systemTone, "test_sink") {}
};

// The test microphone: a source fed with the microphone's tone through a null sink of its own,
// made the default input. It is a remapped source, not a monitor, so it counts as a microphone,
// and it runs on the server's clock in fragments as small as the stream asks for. (A pipe source
// passes on what is written into it as fast as it comes, many times faster than real time, and
// the sine source renders in blocks of 160 ms after a burst, so neither gives the times a real
// microphone would.)
class TestMicrophone {
public:
    TestMicrophone()
    {
        m_modules.push_back(load({"module-null-sink", "sink_name=microphone_feed"}));
        m_modules.push_back(load({"module-remap-source", "source_name=test_microphone", "master=microphone_feed.monitor"}));
        // The new null sink must not become the default output, whose monitor is the system audio.
        QProcess::execute("pactl", {"set-default-sink", "test_sink"});
        QProcess::execute("pactl", {"set-default-source", "test_microphone"});
        m_tone = std::make_unique<PlayedTone>(microphoneTone, "microphone_feed");
    }
    ~TestMicrophone()
    {
        m_tone.reset();
        for (auto module = m_modules.rbegin(); module != m_modules.rend(); ++module)
            QProcess::execute("pactl", {"unload-module", *module});
    }

    // Whether the server now records it for "@DEFAULT_SOURCE@", and the test sink's monitor for
    // "@DEFAULT_MONITOR@".
    static bool isInPlace()
    {
        return answer("get-default-source") == "test_microphone" && answer("get-default-sink") == "test_sink";
    }

private:
    static QByteArray answer(const QString &question)
    {
        QProcess query;
        query.start("pactl", {question});
        query.waitForFinished();
        return query.readAllStandardOutput().trimmed();
    }
    static QString load(const QStringList &module)
    {
        QProcess loading;
        loading.start("pactl", QStringList{"load-module"} + module);
        loading.waitForFinished();
        return QString::fromLatin1(loading.readAllStandardOutput()).trimmed();
    }

    std::vector<QString> m_modules;
    std::unique_ptr<PlayedTone> m_tone;
};

} // namespace tavrix::test
