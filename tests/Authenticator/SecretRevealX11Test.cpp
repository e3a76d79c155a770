#include "DAVev/Authenticator/AuthenticatorPanelView.h"
#include "DAVev/Authenticator/SecretRevealView.h"
#include "tests/Authenticator/PanelTestSupport.h"
#include "tests/Support/ClipboardOwner.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::AuthPanelFixture;
using test::ClipboardOwner;

// On X11 a mouse selection is PRIMARY at once, readable by every client and never cleared:
// the secret is offered there with the password managers' hint, as the concealed copy is.
TEST(SecretRevealX11, AMouseSelectionOfTheSecretIsOfferedAsPrimaryWithTheHint)
{
    AuthPanelFixture f;
    f.add({test::panelOtp("ann@example.com", "GitHub")});
    AuthenticatorPanelView &view = f.show();
    view.setRevealing(f.store->snapshot().accounts.front());
    auto *sheet = qobject_cast<SecretRevealView *>(view.currentPage());
    ASSERT_NE(sheet, nullptr);
    sheet->revealButton()->click();
    QLineEdit &line = *sheet->secretLine();

    const int middle = line.height() / 2;
    QTest::mousePress(&line, Qt::LeftButton, {}, QPoint(1, middle));
    QTest::mouseMove(&line, QPoint(line.width() - 1, middle));
    QTest::mouseRelease(&line, Qt::LeftButton, {}, QPoint(line.width() - 1, middle));
    ASSERT_TRUE(line.hasSelectedText());

    EXPECT_EQ(ClipboardOwner::read(QStringLiteral("x-kde-passwordManagerHint"), true), QByteArray("secret"));
    EXPECT_EQ(ClipboardOwner::read(QStringLiteral("UTF8_STRING"), true), line.selectedText().toUtf8());
}
