#include "DAVev/AirDrop/AirDropDropTray.h"
#include "DAVev/AirDrop/AirDropPanelController.h"
#include "DAVev/AirDrop/AirDropPanelView.h"
#include "DAVev/Core/FileList.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeAirDrop.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

QByteArray panelPng(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AirDropPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString &name : {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}) {
            QFile out(home + '/' + name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            files << QUrl::fromLocalFile(out.fileName());
        }
    }
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    AirDropPanelView &view() { return *panel.view(); }

    const QString home = test::TestHome::path();
    QList<QUrl> files;
    test::ManualScheduler scheduler;
    platform::Preferences defaults{platform::Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    test::FakeScreens screens{QRect(0, 0, 1440, 900)};
    test::FakePasteboard pasteboard;
    test::FakeAirDrop airDrop;
    QStringList toasts;
    QList<QUrl> chosen;
    // The windows the file dialogs were asked to stand over.
    QList<QWidget *> askedOver;
    int focusReturns = 0;
    AirDropPanelController panel{{airDrop, pasteboard, scheduler, [this](const QString &text, const QString &) { toasts << text; },
                                  [this](QWidget &asker) {
                                      askedOver << PanelCardView::hostWindow(asker);
                                      return chosen;
                                  }},
                                 themeStore,
                                 {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }}};
};

} // namespace

TEST_F(AirDropPanelTest, TheCardSaysWhatTheClipboardWouldSend)
{
    const QString hundred = QString(30, 'a') + '\n' + QString(30, 'b') + '\n' + QString(38, 'c');
    struct Case {
        test::FakePasteboard::Content clipboard;
        QString title;
        QString detail;
    };
    const QString clipboard = L(QStringLiteral("airdrop.src.clipboard")) + QStringLiteral(" · ");
    const Case cases[] = {
        {{}, {}, {}},
        {{{FileList::uriListFormat, files[0].toEncoded()}}, clipboard + L(QStringLiteral("airdrop.kind.files"), 1), "a.png"},
        {{{FileList::uriListFormat, files[0].toEncoded() + "\n" + files[1].toEncoded()}, {"image/png", panelPng({4, 4})}},
         clipboard + L(QStringLiteral("airdrop.kind.files"), 2), "a.png …"},
        {{{"image/png", panelPng({1920, 1080})}}, clipboard + L(QStringLiteral("airdrop.kind.image")), "1920 × 1080"},
        {{{"text/plain", hundred.toUtf8()}}, clipboard + L(QStringLiteral("airdrop.kind.text")), QString(30, 'a') + ' ' + QString(9, 'b')},
    };
    for (const Case &c : cases) {
        pasteboard.copy(c.clipboard);
        showSettled();
        EXPECT_EQ(view().card().isHidden(), c.title.isEmpty()) << c.detail.toStdString();
        EXPECT_EQ(view().cardTitle(), c.title);
        EXPECT_EQ(view().cardDetail(), c.detail);
        panel.hide(false);
        scheduler.advance(1);
    }
    pasteboard.copy({{"text/plain", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
    showSettled();
    test::Snapshot::onDark(*panel.window(), QStringLiteral("airdrop-panel-concealed"));
    for (const QChar character : QStringLiteral("hunter2"))
        EXPECT_FALSE(view().cardDetail().contains(character)) << "no character of a concealed text is drawn";
    EXPECT_EQ(view().cardDetail(), L(QStringLiteral("airdrop.concealed")));
}

TEST_F(AirDropPanelTest, HintsLastThreeSecondsEach)
{
    showSettled();
    view().showHint("one");
    scheduler.advance(2);
    view().showHint("two");
    scheduler.advance(1.5);
    EXPECT_EQ(view().hint(), "two") << "the first hint's timer leaves the second alone";
    scheduler.advance(1.5);
    EXPECT_EQ(view().hint(), QString());

    view().showHint("same");
    scheduler.advance(2);
    view().showHint("same");
    scheduler.advance(1);
    EXPECT_EQ(view().hint(), QString()) << "cleared 3 s after the first time";
}

TEST_F(AirDropPanelTest, TheCardsButtonHidesThePanelAndSendsWhatIsCopiedNow)
{
    pasteboard.copy({{FileList::uriListFormat, files[0].toEncoded()}});
    showSettled();
    pasteboard.copyText("copied later");
    EXPECT_EQ(view().cardDetail(), "a.png") << "a copy after the show leaves the card as it was";
    airDrop.accepts = true;
    QTest::mouseClick(&view().sendPill(), Qt::LeftButton);
    EXPECT_FALSE(panel.interaction().isActive()) << "the hide begins at once";
    scheduler.advance(AirDropPanelController::sendDelay - 0.01);
    EXPECT_TRUE(airDrop.sent.isEmpty());
    scheduler.advance(0.01);
    ASSERT_EQ(airDrop.sent.size(), 1);
    EXPECT_EQ(airDrop.sent[0], QVariantList{"copied later"});
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 0) << "the picker takes the keyboard next";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AirDropPanelTest, ASendThatCannotHappenSaysWhy)
{
    const QString folder = home + "/a-folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QList<QUrl> chosen;
        QString toast;
    };
    const Case cases[] = {
        {{files[0]}, L(QStringLiteral("airdrop.unavailable"))},
        {{QUrl::fromLocalFile(folder)}, L(QStringLiteral("airdrop.folders"))},
    };
    for (const Case &c : cases) {
        toasts.clear();
        showSettled();
        chosen = c.chosen;
        QTest::mouseClick(&view().filesRow(), Qt::LeftButton);
        scheduler.advance(1);
        EXPECT_EQ(toasts, QStringList{c.toast});
    }
    EXPECT_EQ(askedOver, (QList<QWidget *>{panel.window(), panel.window()})) << "a dialog not over the panel opens behind it";
    toasts.clear();
    showSettled();
    chosen.clear();
    QTest::mouseClick(&view().filesRow(), Qt::LeftButton);
    EXPECT_TRUE(panel.isVisible()) << "a cancelled dialog changes nothing";
    pasteboard.clear();
    QTest::mouseClick(&view().sendPill(), Qt::LeftButton);
    EXPECT_EQ(view().hint(), L(QStringLiteral("airdrop.empty.clipboard")));

    pasteboard.copyText(QStringLiteral("held by a hung program"));
    pasteboard.holdReads = true;
    const qsizetype sent = airDrop.sent.size();
    QTest::mouseClick(&view().sendPill(), Qt::LeftButton);
    pasteboard.leaveUnanswered();
    EXPECT_EQ(view().hint(), QStringLiteral("The clipboard's owner did not answer"));
    EXPECT_EQ(airDrop.sent.size(), sent);
}

TEST_F(AirDropPanelTest, DropsOfFilesAreSentInOrderAndOthersAreRefused)
{
    airDrop.accepts = true;
    showSettled();
    QMimeData three;
    three.setUrls(files);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &three, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view().tray(), &drop);
    scheduler.advance(1);
    ASSERT_EQ(airDrop.sent.size(), 1);
    EXPECT_EQ(airDrop.sent[0], (QVariantList{files[0], files[1], files[2]}));

    int raises = 0;
    AirDropDropTray tray({.onDrop = {}, .onRaise = [&] { ++raises; }});
    QMimeData link;
    link.setUrls({QUrl("https://example.org/a")});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tray, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(tray.isTargeted());
    EXPECT_EQ(raises, 0);
    QDragEnterEvent taken(QPoint(5, 5), Qt::CopyAction, &three, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tray, &taken);
    EXPECT_TRUE(taken.isAccepted());
    EXPECT_TRUE(tray.isTargeted());
    EXPECT_EQ(raises, 1) << "a file drag brings the panel forward";
}

TEST_F(AirDropPanelTest, AShowWithinTheFadeKeepsThePanel)
{
    showSettled();
    panel.hide(true);
    scheduler.advance(0.1);
    panel.show();
    scheduler.advance(1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(focusReturns, 0);
}

TEST_F(AirDropPanelTest, TheFilesRowsIconsShowAtTheirSize)
{
    showSettled();
    QList<QSizeF> icons;
    for (const QLabel *label : view().filesRow().findChildren<QLabel *>()) {
        if (!label->pixmap().isNull())
            icons << label->pixmap().deviceIndependentSize();
    }
    EXPECT_EQ(icons, (QList<QSizeF>{QSizeF(14, 14), QSizeF(11, 11)})) << "the document icon, then the chevron";

    // Drawn, the document icon covers most of its 14 points, not a sliver of them.
    const QImage row = view().filesRow().grab().toImage();
    const QRect iconArea(9, 0, 20, int(row.height() / row.devicePixelRatio()));
    int inkedColumns = 0;
    for (int x = iconArea.left(); x <= iconArea.right(); ++x) {
        bool inked = false;
        for (int y = 0; y < iconArea.height() && !inked; ++y) {
            const QRgb pixel = row.pixel(int(x * row.devicePixelRatio()), int(y * row.devicePixelRatio()));
            inked = qGray(pixel) * qAlpha(pixel) / 255 > 80;
        }
        inkedColumns += inked ? 1 : 0;
    }
    EXPECT_GE(inkedColumns, 9) << "the icon is " << inkedColumns << " points wide";
}
