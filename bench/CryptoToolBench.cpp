// The toolbox's crypto tool on input at its bound: each step the user can take (a paste, a
// keystroke after it, a change of encoding, direction, category or toggle), timed on the main
// thread from the action to the window drawn. The anchor is the output field as it was before
// its wrap mode was chosen: a read-only plain-text field wrapping at words, taking the same
// output as one line. Prints the median of each over a number of rounds.
//   CryptoToolBench [rounds=3]
#include "DAVev/DevTools/AESSection.h"
#include "DAVev/DevTools/CryptoToolView.h"
#include "DAVev/DevTools/DevToolsFileChooser.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "DAVev/Panel/ToolField.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "Platform/Capture/ColorSampler.h"
#include "Platform/Pasteboard/QtPasteboard.h"
#include "Platform/Runtime/QtScheduler.h"
#include "bench/Median.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace tavrix;

namespace {

class NoColorSampler final : public platform::ColorSampler {
public:
    void sample(std::function<void(platform::ColorSample)> handler) override { handler(platform::ColorSampleCancelled{}); }
};

double drawnMilliseconds(QWidget &window, const std::function<void()> &step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    QApplication::processEvents();
    window.repaint();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Case {
    const char *name;
    QString input;
    std::function<void(CryptoToolView &)> setUp;
    std::function<void(CryptoToolView &)> step; // none: the paste itself
};

void encode(CryptoToolView &view, DevCrypto::Encoding encoding, bool decoding)
{
    view.chooseCategory(DevCrypto::Category::encode);
    view.chooseEncoding(encoding);
    view.setDecoding(decoding);
}

void encrypt(CryptoToolView &view)
{
    view.chooseCategory(DevCrypto::Category::aes);
    view.setDecoding(false);
    view.aes().keyField().setText(QStringLiteral("0123456789abcdef"));
    view.aes().ivField().setText(QStringLiteral("0123456789abcdef"));
    view.aes().chooseCipherFormat(DevCrypto::DataFormat::hex);
}

// A keystroke at the end of the input.
void typeA(CryptoToolView &view)
{
    WrapTextEdit &editor = view.input().editor();
    editor.select(editor.text().size(), editor.text().size());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&editor, &press);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    platform::QtScheduler scheduler;
    platform::QtPasteboard pasteboard;
    NoColorSampler sampler;
    QtDevToolsFileChooser chooser;
    const DevToolsServices services{scheduler, pasteboard, sampler, chooser};

    const qsizetype bound = CryptoToolView::inputBound.length;
    const QString cjk = QString(bound, QChar(0x4E2D));
    // Hex and Base64 of text without a space: the decoded output is one line with no word boundary.
    const QString hex = QStringLiteral("6162636465666768").repeated(bound / 16);
    const QString base64 = QStringLiteral("YWJj").repeated(bound / 4);
    const QString ascii = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(bound / 45 + 1).first(bound);
    using E = DevCrypto::Encoding;
    const std::vector<Case> cases = {
        {"paste CJK, URL-encode (9x output)", cjk, [](CryptoToolView &v) { encode(v, E::url, false); }, {}},
        {"paste CJK, Hex", cjk, [](CryptoToolView &v) { encode(v, E::hex, false); }, {}},
        {"paste ASCII, Base64", ascii, [](CryptoToolView &v) { encode(v, E::base64, false); }, {}},
        {"paste hex digits, Hex decode", hex, [](CryptoToolView &v) { encode(v, E::hex, true); }, {}},
        {"paste Base64, Base64 decode", base64, [](CryptoToolView &v) { encode(v, E::base64, true); }, {}},
        {"paste CJK, MD5", cjk, [](CryptoToolView &v) { v.chooseCategory(DevCrypto::Category::hash); }, {}},
        {"paste CJK, AES-CBC hex", cjk, encrypt, {}},
        {"paste 1,000,000 characters (refused)", ascii.repeated(100), [](CryptoToolView &v) { encode(v, E::url, false); }, {}},
        {"keystroke after CJK, URL", cjk, [](CryptoToolView &v) { encode(v, E::url, false); },
         typeA},
        {"keystroke after hex digits, Hex decode", hex, [](CryptoToolView &v) { encode(v, E::hex, true); },
         typeA},
        {"CJK: Hex -> URL", cjk, [](CryptoToolView &v) { encode(v, E::hex, false); },
         [](CryptoToolView &v) { v.chooseEncoding(E::url); }},
        {"CJK: MD5 -> URL (category)", cjk,
         [](CryptoToolView &v) {
             encode(v, E::url, false);
             v.chooseCategory(DevCrypto::Category::hash);
         },
         [](CryptoToolView &v) { v.chooseCategory(DevCrypto::Category::encode); }},
        {"CJK: Base64 url-safe toggle", cjk, [](CryptoToolView &v) { encode(v, E::base64, false); },
         [](CryptoToolView &v) { v.toggleChip().click(); }},
        {"hex digits: encode -> decode", hex, [](CryptoToolView &v) { encode(v, E::hex, false); },
         [](CryptoToolView &v) { v.setDecoding(true); }},
        {"CJK: URL encode -> decode", cjk, [](CryptoToolView &v) { encode(v, E::url, false); },
         [](CryptoToolView &v) { v.setDecoding(true); }},
        {"hex digits: decode -> encode", hex, [](CryptoToolView &v) { encode(v, E::hex, true); },
         [](CryptoToolView &v) { v.setDecoding(false); }},
        {"CJK: Hex -> AES-CBC hex (category)", cjk, [](CryptoToolView &v) {
             encrypt(v);
             encode(v, E::hex, false);
         },
         [](CryptoToolView &v) { v.chooseCategory(DevCrypto::Category::aes); }},
    };

    std::printf("input bound %lld characters, output limit %lld\n", static_cast<long long>(bound),
                static_cast<long long>(CryptoToolView::outputLimit));
    for (const Case &c : cases) {
        std::vector<double> tool;
        std::vector<double> anchor;
        qsizetype outputLength = 0;
        for (int round = 0; round < rounds; ++round) {
            CryptoToolView view(services);
            view.resize(440, 420);
            view.show();
            c.setUp(view);
            QApplication::clipboard()->setText(c.input);
            QApplication::processEvents();
            const double paste = drawnMilliseconds(view, [&] { view.input().editor().paste(); });
            tool.push_back(c.step ? drawnMilliseconds(view, [&] { c.step(view); }) : paste);
            outputLength = view.result().out.size();

            QPlainTextEdit field;
            field.setReadOnly(true);
            field.setFont(view.output().font());
            field.resize(view.output().size());
            field.show();
            const QString out = view.result().out;
            anchor.push_back(drawnMilliseconds(field, [&] { field.setPlainText(out); }));
        }
        std::printf("%-40s output %6lld chars   tool %8.1f ms   anchor (wrap at words) %8.1f ms\n", c.name,
                    static_cast<long long>(outputLength), bench::median(tool), bench::median(anchor));
        std::fflush(stdout);
    }
    return 0;
}
