#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/Engine/OTPAuthURI.h"
#include "DAVev/Authenticator/GroupPickerView.h"
#include "DAVev/Authenticator/SecretRevealView.h"
#include "DAVev/Core/QRCodec.h"
#include "DAVev/Panel/PanelText.h"
#include "tests/Authenticator/PanelTestSupport.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::AuthPanelFixture;
using test::panelOtp;
using test::Snapshot;
using Page = AuthenticatorPanelView::Page;

namespace {

struct PickerFixture : AuthPanelFixture {
    PickerFixture()
    {
        add({panelOtp("a", "GitHub")});
        id = store->snapshot().accounts.front().id();
        work = *test::waitFor(store->createFolder("Work"));
        alpha = *test::waitFor(store->createFolder("alpha"));
        AuthenticatorPanelView &view = show();
        view.setGrouping(id);
        picker = qobject_cast<GroupPickerView *>(view.currentPage());
    }
    std::optional<QUuid> folderOfAccount() const { return store->snapshot().accounts.front().folderId; }

    QUuid id;
    QUuid work;
    QUuid alpha;
    GroupPickerView *picker = nullptr;
};

} // namespace

TEST(GroupPicker, TheCheckMarkFollowsTheStoreAndThePickerStaysOpen)
{
    PickerFixture f;
    ASSERT_NE(f.picker, nullptr);
    EXPECT_EQ(f.picker->rowTitles(), (QStringList{"No folder", "alpha", "Work"}));
    EXPECT_EQ(f.picker->markedRow(), 0) << "an account without a folder";
    Snapshot::onDark(*f.panel->window(), "auth-group-picker");

    f.picker->row(2)->click();
    EXPECT_EQ(f.folderOfAccount(), f.work);
    EXPECT_EQ(f.picker->markedRow(), 2);
    EXPECT_EQ(f.panel->view()->page(), Page::grouping) << "the picker stays open";
    f.picker->row(0)->click();
    EXPECT_EQ(f.folderOfAccount(), std::nullopt);

    test::waitFor(f.store->deleteAccount(f.id));
    EXPECT_EQ(f.picker->markedRow(), 0) << "a deleted account shows no folder";
    f.picker->row(1)->click();
    EXPECT_EQ(f.folderOfAccount(), f.alpha) << "choices still reach the store";
}

TEST(GroupPicker, AddEmptiesTheFieldAtOnceAndFilesTheAccountIntoTheTrimmedFolder)
{
    PickerFixture f;
    AuthField &field = *f.picker->field();
    EXPECT_EQ(field.font(), PanelText::font(12.5, QFont::Normal));
    EXPECT_EQ(field.sizeHint().height(), int(std::ceil(QFontMetricsF(field.font()).height() + 2 * 8))) << "8 above and below";
    for (const QString blank : {" ", "\t \t"}) {
        field.setText(blank);
        EXPECT_FALSE(f.picker->addButton()->isEnabled()) << "spaces and tabs only";
    }
    field.setText("\n");
    EXPECT_TRUE(f.picker->addButton()->isEnabled()) << "line breaks do not count as blank for the button";
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(f.store->folders().size(), 2) << "Return submits nothing";

    field.setText("  Home \t");
    f.keychain.hold();
    f.picker->addButton()->click();
    EXPECT_TRUE(field.text().isEmpty()) << "emptied before the store answers";
    f.keychain.release();
    QCoreApplication::processEvents();
    const QList<Folder> folders = f.store->folders();
    ASSERT_EQ(folders.size(), 3);
    const auto home = std::find_if(folders.begin(), folders.end(), [](const Folder &folder) { return folder.name == "Home"; });
    ASSERT_NE(home, folders.end());
    EXPECT_EQ(f.folderOfAccount(), home->id);
    EXPECT_EQ(f.picker->rowTitles().at(f.picker->markedRow()), "Home");

    f.user.reset();
    field.setText("Elsewhere");
    f.picker->addButton()->click();
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(f.store->folders().size(), 3) << "signed out, nothing is made";
}

TEST(GroupPicker, ATypedNameIsNotDroppedWithoutAsking)
{
    PickerFixture f;
    f.picker->field()->setText("Draft");
    f.controller().escapeRouter().handle();
    ASSERT_NE(f.picker->discardAlert(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.picker->discardAlert()->isVisible());
    EXPECT_FALSE(f.controller().handleEscape()) << "the alert answers Escape itself";

    f.controller().escapeRouter().handle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!f.picker->discardAlert() || !f.picker->discardAlert()->isVisible()) << "Escape again keeps the name";
    EXPECT_EQ(f.picker->field()->text(), "Draft");

    f.picker->requestClose();
    QCoreApplication::processEvents();
    ASSERT_NE(f.picker->discardAlert(), nullptr);
    f.picker->discardAlert()->findChild<QAbstractButton *>("discard")->click();
    EXPECT_EQ(f.panel->view()->page(), Page::main);

    f.panel->view()->setGrouping(f.id);
    auto *again = qobject_cast<GroupPickerView *>(f.panel->view()->currentPage());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->field()->text().isEmpty()) << "each opening starts afresh";
    f.controller().escapeRouter().handle();
    EXPECT_EQ(f.panel->view()->page(), Page::main) << "an empty field closes without asking";
}

TEST(SecretReveal, NothingSecretShowsUntilTheSwitch)
{
    AuthPanelFixture f;
    const OTPAccount otp = panelOtp("ann@example.com", "GitHub");
    f.add({otp});
    AuthenticatorPanelView &view = f.show();
    view.setRevealing(f.store->snapshot().accounts.front());
    auto *sheet = qobject_cast<SecretRevealView *>(view.currentPage());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->secretLine()->text(), SecretRevealView::mask);
    EXPECT_EQ(SecretRevealView::mask.size(), 19);
    EXPECT_FALSE(sheet->copyButton()->isEnabled());
    EXPECT_TRUE(sheet->qrPicture().isNull());
    Snapshot::onDark(*f.panel->window(), "auth-reveal-hidden");

    sheet->revealButton()->click();
    EXPECT_EQ(sheet->secretLine()->text(), SecretRevealView::grouped(SecretRevealView::secretText(otp)));
    EXPECT_TRUE(sheet->copyButton()->isEnabled());
    Snapshot::onDark(*f.panel->window(), "auth-reveal-shown");
    sheet->copyButton()->click();
    ASSERT_EQ(f.copies.size(), 1);
    EXPECT_FALSE(f.copies.back().contains(' '));
    EXPECT_FALSE(f.copies.back().contains('='));

    const QImage code = sheet->qrPicture();
    ASSERT_FALSE(code.isNull());
    EXPECT_EQ(QRCodec::decode(code), OTPAuthURI::serialize(otp, false)) << "the shortest link for default parameters";
    const QImage grey = code.convertToFormat(QImage::Format_Grayscale8);
    bool pure = true;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            pure = pure && (grey.constScanLine(y)[x] == 0 || grey.constScanLine(y)[x] == 255);
    EXPECT_TRUE(pure) << "every pixel black or white";
    const QImage drawn = sheet->qrBlock()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    int grey50 = 0;
    for (int y = 8; y < drawn.height() - 8; ++y)
        for (int x = 8; x < drawn.width() - 8; ++x)
            grey50 += drawn.constScanLine(y)[x] > 40 && drawn.constScanLine(y)[x] < 215;
    EXPECT_LT(grey50, drawn.width()) << "the scaled code keeps hard edges";

    sheet->revealButton()->click();
    EXPECT_EQ(sheet->secretLine()->text(), SecretRevealView::mask);
    EXPECT_FALSE(sheet->copyButton()->isEnabled());

    f.controller().escapeRouter().handle();
    EXPECT_EQ(view.page(), Page::main) << "Escape closes it through the root";
}

TEST(SecretReveal, SecretsAreShownInGroupsOfFour)
{
    const std::pair<int, QList<int>> cases[] = {{20, {4, 4, 4, 4, 4, 4, 4, 4}}, {10, {4, 4, 4, 4}}, {16, {4, 4, 4, 4, 4, 4, 2}}};
    for (const auto &[bytes, groups] : cases) {
        OTPAccount otp = panelOtp("x", "X");
        otp.secret = QByteArray(bytes, 'k');
        QList<int> sizes;
        for (const QString &group : SecretRevealView::grouped(SecretRevealView::secretText(otp)).split(' '))
            sizes << int(group.size());
        EXPECT_EQ(sizes, groups) << bytes;
    }
}
