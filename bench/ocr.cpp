// Text recognition against the tesseract command line on the same 1920 × 1080 picture of 25 lines:
// English alone with "eng", and a variant with Chinese lines with "chi_sim+eng" and
// "chi_sim+chi_tra+eng". Both run with this process's OMP_THREAD_LIMIT (the command inherits
// it; libgomp reads it once at load, so set it when starting the bench). For each language set:
// the first call, then the median of 7 after one warm-up, the ratio to the command (goal ≤ 0.8)
// and whether both read the same text once whitespace runs are made one space.
//   OMP_THREAD_LIMIT=1 build/release/bin/ocr
// Needs the command (scripts/bootstrap --bench-anchors) and the Chinese language data.
#include "Platform/Recognition/TesseractTextRecognizer.h"
#include "Platform/Runtime/QtScheduler.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using tavrix::platform::TesseractTextRecognizer;
using tavrix::platform::TextRecognitionError;

constexpr int warmRuns = 7;
constexpr int pixelSize = 22;
constexpr int linePitch = 41;

const QStringList englishLines = {
    "Press the shortcut twice to open the launcher, then type a few letters of what you need.",
    "Every panel closes with Escape and gives the keyboard back to the window you came from.",
    "The clipboard history keeps text, links and pictures until you clear it or quit the app.",
    "Choose a region of the screen, then copy it, save it as a file or read the text inside it.",
    "Recognised text appears in a small panel where you can select and copy any part of it.",
    "Settings are stored in your home folder and take effect as soon as you change them.",
    "A long page can be captured by scrolling while the tool stitches the frames together.",
    "The system monitor shows processor, memory and network use while its panel is open.",
    "Colours picked from the screen are kept in a list with their hexadecimal values.",
    "When a download finishes, the notification offers to open the folder that holds it.",
    "Snippets expand when you type their keyword followed by a space or a full stop.",
    "The calendar marks the solar terms and the public holidays of the chosen region.",
    "Window layouts can be saved per display and restored with a single key combination.",
    "Search results are ranked by how often and how recently you opened each of them.",
    "Passwords never leave the secret store and are never written to the log files.",
    "A quick note can be pinned above other windows and hidden again with the same key.",
    "The timer counts down in the menu bar and plays a short sound when it reaches zero.",
    "Unit conversions work for length, weight, volume, temperature, speed and data sizes.",
    "Emoji can be searched by name in several languages and inserted where the cursor is.",
    "The translation panel reads the selected region and shows the text it has found.",
    "Keyboard shortcuts are listed in one place so that conflicts are easy to spot and fix.",
    "Files dropped on the shelf stay there until they are dragged somewhere else again.",
    "A second display gets its own copy of the status items when it is connected.",
    "Diagnostics can be exported as one archive with personal details removed from it.",
    "Thank you for trying the preview; please report anything that does not work as expected.",
};

struct ChineseLine {
    int index;
    QString text;
    QString family;
};

const QList<ChineseLine> chineseLines = {
    {2, "今天的天气很好，我们一起去公园散步，然后在湖边的咖啡馆里坐一会儿。", "Noto Sans CJK SC"},
    {5, "请在设置中选择你喜欢的语言和主题，修改会立即生效，无需重新启动应用。", "Noto Sans CJK SC"},
    {8, "按两次快捷键打开启动器，然后输入几个字母就能找到你需要的功能。", "Noto Sans CJK SC"},
    {11, "截图完成后，可以复制到剪贴板、保存为文件，或者识别其中的文字。", "Noto Sans CJK SC"},
    {14, "這個應用程式可以幫助你整理桌面上的檔案，並且記住你最常用的工具。", "Noto Sans CJK TC"},
    {17, "歡迎使用螢幕截圖與文字辨識功能，辨識結果會顯示在一個小面板裡。", "Noto Sans CJK TC"},
    {20, "系統監視器只在面板開啟時更新，關閉後不會佔用任何處理器時間。", "Noto Sans CJK TC"},
    {23, "剪贴板历史会保存文字、链接和图片，直到你清除它或者退出应用为止。", "Noto Sans CJK SC"},
};

QFont fontOf(const QString &family)
{
    QFont font;
    font.setFamilies({family});
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Dark text on white, antialiased and unhinted, as a screen shows it.
QImage render(bool withChinese)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0x1d, 0x1d, 0x1f));
    for (int index = 0; index < englishLines.size(); ++index) {
        QString text = englishLines[index];
        QString family = QStringLiteral("Inter");
        for (const ChineseLine &line : chineseLines) {
            if (withChinese && line.index == index) {
                text = line.text;
                family = line.family;
            }
        }
        painter.setFont(fontOf(family));
        painter.drawText(QPoint(48, 28 + linePitch * index + QFontMetrics(painter.font()).ascent()), text);
    }
    return image;
}

QString normalised(const QString &text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

double millisecondsOf(const std::function<QString()> &read, QString &text)
{
    const auto start = std::chrono::steady_clock::now();
    text = read();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Timing {
    double first = 0;
    double median = 0;
    QString text;
};

Timing measure(const std::function<QString()> &read)
{
    Timing timing;
    timing.first = millisecondsOf(read, timing.text);
    QString text;
    millisecondsOf(read, text);
    std::vector<double> times;
    for (int run = 0; run < warmRuns; ++run)
        times.push_back(millisecondsOf(read, text));
    std::nth_element(times.begin(), times.begin() + warmRuns / 2, times.end());
    timing.median = times[warmRuns / 2];
    return timing;
}

// The same engine settings as the recognizer, so that both do the same work.
QString readWithCommand(const QString &png, const QString &languages)
{
    QProcess process;
    process.start(QStringLiteral("tesseract"), {png, QStringLiteral("stdout"), QStringLiteral("-l"), languages,
                                                QStringLiteral("--oem"), QStringLiteral("1"), QStringLiteral("--psm"),
                                                QStringLiteral("6"), QStringLiteral("-c"),
                                                QStringLiteral("preserve_interword_spaces=1")});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "tesseract failed: %s%s\n", qPrintable(process.errorString()),
                     process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QCoro::Task<void> await(QCoro::Task<QString> recognition, QString &text, bool &done, QEventLoop &loop)
{
    try {
        text = co_await std::move(recognition);
    } catch (const TextRecognitionError &error) {
        std::fprintf(stderr, "recognition failed: %s\n", qPrintable(error.message()));
    }
    done = true;
    loop.quit();
}

QString readWithRecognizer(TesseractTextRecognizer &recognizer, const QImage &image, const QStringList &languages)
{
    QEventLoop loop;
    QString text;
    bool done = false;
    auto task = await(recognizer.recognize(image, languages), text, done, loop);
    if (!done)
        loop.exec();
    return text;
}

struct Case {
    QString tesseract;
    QStringList languages;
    bool withChinese;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("FONTCONFIG_FILE", TAVRIX_BENCH_FONTS_CONF);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir folder;
    tavrix::platform::QtScheduler scheduler;
    TesseractTextRecognizer recognizer(scheduler);

    const QString threads = qEnvironmentVariable("OMP_THREAD_LIMIT", QStringLiteral("unset"));
    std::printf("OMP_THREAD_LIMIT=%s for both; %d warm runs after one warm-up; times in ms\n", qPrintable(threads),
                warmRuns);
    const QList<Case> cases = {
        {"eng", {"en-US"}, false},
        {"chi_sim+eng", {"zh-Hans", "en-US"}, true},
        {"chi_sim+chi_tra+eng", {"zh-Hans", "zh-Hant", "en-US"}, true},
    };
    bool allSame = true;
    for (const Case &entry : cases) {
        const QString png = folder.filePath(entry.withChinese ? QStringLiteral("chinese.png") : QStringLiteral("english.png"));
        if (!QFile::exists(png))
            render(entry.withChinese).save(png);
        const QImage image(png);
        const Timing command = measure([&] { return readWithCommand(png, entry.tesseract); });
        const Timing ours = measure([&] { return readWithRecognizer(recognizer, image, entry.languages); });
        const bool same = !ours.text.isEmpty() && normalised(ours.text) == normalised(command.text);
        allSame = allSame && same;
        const double ratio = ours.median / command.median;
        std::printf("%-20s command first %7.0f median %7.0f | recognizer first %7.0f median %7.0f | ratio %.2f "
                    "(goal <= 0.80: %s) | same text: %s\n",
                    qPrintable(entry.tesseract), command.first, command.median, ours.first, ours.median, ratio,
                    ratio <= 0.8 ? "met" : "missed", same ? "yes" : "no");
        if (!same)
            std::printf("  command:    %s\n  recognizer: %s\n", qPrintable(normalised(command.text)),
                        qPrintable(normalised(ours.text)));
        std::fflush(stdout);
    }
    return allSame ? 0 : 1;
}
