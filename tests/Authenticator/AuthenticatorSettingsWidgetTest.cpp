#include "DAVev/Authenticator/AuthEncryptionSection.h"
#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/AuthSettingsView.h"
#include "DAVev/Authenticator/AuthSyncSection.h"
#include "DAVev/Authenticator/AuthenticatorV3SyncError.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/TextBound.h"
#include "DAVev/Net/CorvathV3APIError.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "tests/Authenticator/PanelTestSupport.h"
#include "tests/Support/FakeAuthenticatorV3Sync.h"
#include "tests/Support/ShownMessageBox.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::AuthPanelFixture;
using test::panelOtp;
using Page = AuthenticatorPanelView::Page;
using EncryptionKind = AuthenticatorStore::CloudEncryptionState::Kind;

namespace {

struct SettingsFixture : AuthPanelFixture {
    explicit SettingsFixture(bool ownerCanAuthenticate = true)
    {
        if (!ownerCanAuthenticate) {
            owner.available = false;
            store.emplace(AuthenticatorStore::Services{QStringLiteral("production"), keychain, preferences, scheduler, owner});
            store->setIsLoggedInProvider([this] { return user.has_value(); });
            store->setUserIdProvider([this] { return user; });
        }
        store->configureV3(sync);
        add({panelOtp("a", "Alpha")});
    }
    // The settings sheet, the cloud's state decided by the refresh of the show.
    AuthSettingsView &open()
    {
        view = &show();
        settle();
        view->setSettings(true);
        sheet = qobject_cast<AuthSettingsView *>(view->currentPage());
        QCoreApplication::processEvents();
        return *sheet;
    }
    void settle()
    {
        for (int turn = 0; turn < 5; ++turn) {
            scheduler.runPending();
            QCoreApplication::processEvents();
        }
    }
    // The cloud holds a vault with these accounts (and this computer's, when `withLocal`).
    void cloudHolds(const QStringList &names, bool withLocal)
    {
        VaultSyncSnapshot vault;
        if (withLocal)
            vault = store->snapshot();
        for (const QString &name : names)
            vault.accounts << test::vaultRecord(name);
        sync.remote = {true, vault, 1};
    }
    static std::exception_ptr unreadable(const QString &message = QStringLiteral("offline"))
    {
        return std::make_exception_ptr(AuthenticatorV3SyncError::api(CorvathV3APIError::network(message)));
    }

    test::FakeAuthenticatorV3Sync sync;
    AuthenticatorPanelView *view = nullptr;
    AuthSettingsView *sheet = nullptr;
};

// The warning icon stands beside the message, even an empty one, and retry starts over at once.
void expectFailureCardShowsItsIconAndRetries(SettingsFixture &f, const AuthEncryptionSection &section)
{
    const auto *icon = section.message()->parentWidget()->findChild<SymbolBadge *>();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisibleTo(f.sheet));
    EXPECT_FALSE(icon->geometry().isEmpty());
    EXPECT_TRUE(section.retryButton()->isVisibleTo(f.sheet));
    EXPECT_GT(section.retryButton()->width(), section.width() / 2) << "stretched to the full width";

    f.sync.hold = true;
    QTest::mouseClick(section.retryButton(), Qt::LeftButton);
    f.settle();
    EXPECT_EQ(section.shownKind(), EncryptionKind::checking);
    EXPECT_NE(section.spinner(), nullptr);
    f.sync.hold = false;
    while (f.sync.heldCount() > 0) {
        f.sync.release();
        f.settle();
    }
    EXPECT_EQ(section.shownKind(), EncryptionKind::needsBackup) << "the refresh decides the next state";
}

} // namespace

TEST(AuthSettings, TheLockSwitchAsksTheStoreOnceAndShowsItsValueOrSaysWhatIsMissing)
{
    SettingsFixture f;
    AuthSettingsView &sheet = f.open();
    ASSERT_TRUE(sheet.lockSwitch()->isVisibleTo(&sheet));
    test::Snapshot::onDark(sheet, "auth-settings");
    EXPECT_FALSE(sheet.lockUnavailable()->isVisibleTo(&sheet));
    EXPECT_FALSE(f.store->lockEnabled());
    sheet.lockSwitch()->click();
    EXPECT_TRUE(f.store->lockEnabled());
    EXPECT_EQ(f.preferences.boolValue(AuthenticatorStore::lockPreference), true);
    f.owner.answer(platform::OwnerAuthentication::Outcome::refused);

    SettingsFixture without(false);
    AuthSettingsView &bare = without.open();
    EXPECT_FALSE(bare.lockSwitch()->isVisibleTo(&bare)) << "no switch where the owner cannot be asked";
    EXPECT_TRUE(bare.lockUnavailable()->isVisibleTo(&bare));
    EXPECT_EQ(bare.lockUnavailable()->text(), L("auth.lock.unavailable"));
    EXPECT_TRUE(bare.encryptionSection()->isVisibleTo(&bare)) << "the encryption section still follows";
}

TEST(AuthSettings, FoldersAreMadeRenamedAndDeletedWithOneClickEach)
{
    SettingsFixture f;
    AuthSettingsView &sheet = f.open();
    EXPECT_TRUE(sheet.noFoldersCard()->isVisibleTo(&sheet));
    for (const QString blank : {" ", "\t"}) {
        sheet.newFolderField()->setText(blank);
        EXPECT_FALSE(sheet.addFolderButton()->isEnabled());
    }
    sheet.newFolderField()->setText(" Work ");
    f.keychain.hold();
    sheet.addFolderButton()->click();
    EXPECT_TRUE(sheet.newFolderField()->text().isEmpty()) << "emptied before the store answers";
    f.keychain.release();
    f.settle();
    EXPECT_EQ(sheet.folderNames(), QStringList{"Work"});
    EXPECT_FALSE(sheet.noFoldersCard()->isVisibleTo(&sheet));
    EXPECT_TRUE(f.store->hasUnsynced()) << "kept locally until a sync";
    EXPECT_TRUE(f.sheet->syncSection()->unsyncedBadge()->isVisibleTo(&sheet));

    sheet.renameButton(0)->click();
    QCoreApplication::processEvents();
    ASSERT_NE(f.view->renameDialog(), nullptr);
    auto *field = f.view->renameDialog()->findChild<QLineEdit *>("renameField");
    EXPECT_EQ(field->text(), "Work");
    EXPECT_EQ(field->maxLength(), TextBound::plainTextField.lineLength) << "a long paste cut without a word";
    field->setText("  Jobs  ");
    f.view->renameDialog()->findChild<QAbstractButton *>("save")->click();
    f.settle();
    EXPECT_EQ(sheet.folderNames(), QStringList{"Jobs"}) << "the store trims it";

    sheet.deleteButton(0)->click();
    f.settle();
    EXPECT_TRUE(sheet.folderNames().isEmpty()) << "one click, no question";
    EXPECT_TRUE(sheet.noFoldersCard()->isVisibleTo(&sheet));
}

TEST(AuthSettings, ATypedFolderNameAsksBeforeClosingAndABlankOneDoesNot)
{
    SettingsFixture f;
    AuthSettingsView &sheet = f.open();
    sheet.newFolderField()->setText("  ");
    f.controller().escapeRouter().handle();
    EXPECT_EQ(f.view->page(), Page::main) << "blank: closed at once";

    f.view->setSettings(true);
    auto *again = qobject_cast<AuthSettingsView *>(f.view->currentPage());
    again->newFolderField()->setText("Draft");
    f.controller().escapeRouter().handle();
    QCoreApplication::processEvents();
    ASSERT_NE(again->discardAlert(), nullptr);
    EXPECT_TRUE(again->hasOpenDialog());
    f.controller().escapeRouter().handle();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view->page(), Page::settings);
    EXPECT_EQ(again->newFolderField()->text(), "Draft");
    again->findChild<QAbstractButton *>("back")->click();
    QCoreApplication::processEvents();
    again->discardAlert()->findChild<QAbstractButton *>("discard")->click();
    EXPECT_EQ(f.view->page(), Page::main);
}

TEST(AuthSettings, EachEncryptionStateHasItsCard)
{
    const struct {
        std::function<void(SettingsFixture &)> arrange;
        EncryptionKind kind;
        bool spinner, retry, code, entry;
    } cases[] = {
        {[](SettingsFixture &f) { f.sync.hold = true; }, EncryptionKind::checking, true, false, false, false},
        {[](SettingsFixture &f) { f.cloudHolds({}, true); }, EncryptionKind::ready, false, false, false, false},
        {[](SettingsFixture &) {}, EncryptionKind::needsBackup, false, false, true, false},
        {[](SettingsFixture &f) { f.sync.failNext["fetch"] = std::make_exception_ptr(AuthenticatorV3SyncError::of(AuthenticatorV3SyncError::Case::recoveryKeyRequired)); },
         EncryptionKind::needsRecovery, false, false, false, true},
        {[](SettingsFixture &f) { f.sync.failNext["fetch"] = SettingsFixture::unreadable(); }, EncryptionKind::failed, false, true, false, false},
        {[](SettingsFixture &f) { f.sync.failNext["fetch"] = SettingsFixture::unreadable(QString()); }, EncryptionKind::failed, false, true,
         false, false},
    };
    for (int index = 0; index < int(std::size(cases)); ++index) {
        const auto &each = cases[index];
        SettingsFixture f;
        each.arrange(f);
        if (f.sync.hold) {
            f.view = &f.show();
            f.view->setSettings(true);
            f.sheet = qobject_cast<AuthSettingsView *>(f.view->currentPage());
        } else {
            f.open();
        }
        const AuthEncryptionSection &section = *f.sheet->encryptionSection();
        if (each.kind == EncryptionKind::checking) {
            EXPECT_EQ(f.sheet->syncSection()->lastSyncLine()->text(), L("auth.sync.never"));
        }
        EXPECT_EQ(section.shownKind(), each.kind);
        EXPECT_EQ(section.spinner() != nullptr, each.spinner) << int(each.kind);
        EXPECT_EQ(section.retryButton() != nullptr, each.retry) << int(each.kind);
        EXPECT_EQ(section.codeLine() != nullptr, each.code) << int(each.kind);
        EXPECT_EQ(section.recoveryField() != nullptr, each.entry) << int(each.kind);
        if (each.kind == EncryptionKind::needsBackup) {
            EXPECT_EQ(section.codeLine()->text(), "code-1");
        }
        test::Snapshot::onDark(*f.sheet, QStringLiteral("auth-settings-e2e-%1").arg(index));
        if (each.kind == EncryptionKind::failed) {
            EXPECT_EQ(section.message()->text(), f.store->cloudEncryptionState().text) << "the store's message as it stands";
            expectFailureCardShowsItsIconAndRetries(f, section);
        }
        while (f.sync.heldCount() > 0) {
            f.sync.hold = false;
            f.sync.release();
            f.settle();
        }
    }
}

TEST(AuthSettings, TheRecoveryCodeIsCopiedForAMinuteAndConfirmedUntilTheUploadSucceeds)
{
    SettingsFixture f;
    AuthSettingsView &sheet = f.open();
    AuthEncryptionSection &section = *sheet.encryptionSection();
    ASSERT_EQ(section.shownKind(), EncryptionKind::needsBackup);
    section.copyButton()->click();
    ASSERT_EQ(f.sensitiveCopies.size(), 1);
    EXPECT_EQ(f.sensitiveCopies.front(), (std::pair<QString, double>{"code-1", 60}));
    EXPECT_TRUE(f.copies.isEmpty()) << "not the 30-second copy of the codes";
    f.settle();
    EXPECT_EQ(section.copyButton()->text(), L("auth.v3.copied"));
    f.scheduler.advance(61);
    EXPECT_EQ(section.copyButton()->text(), L("auth.v3.copied")) << "the copied mark stays while the sheet is open";

    f.sync.failNext["push"] = SettingsFixture::unreadable();
    section.confirmButton()->click();
    f.settle();
    ASSERT_NE(section.failureLine(), nullptr);
    EXPECT_TRUE(section.failureLine()->isVisibleTo(&section));
    EXPECT_EQ(section.shownKind(), EncryptionKind::needsBackup);
    f.sync.hold = true;
    section.confirmButton()->click();
    f.settle();
    EXPECT_FALSE(section.failureLine()->isVisibleTo(&section)) << "a second confirm hides the line while it runs";
    EXPECT_FALSE(section.confirmButton()->isEnabled()) << "busy";
    f.sync.hold = false;
    while (f.sync.heldCount() > 0)
        f.sync.release();
    f.settle();
    EXPECT_EQ(section.shownKind(), EncryptionKind::ready);
    EXPECT_EQ(section.codeLine(), nullptr) << "the code is no longer shown";
}

TEST(AuthSettings, TheRecoveryCodeReachesTheStoreAsTypedAndAWrongOneStaysForCorrection)
{
    SettingsFixture f;
    f.sync.failNext["fetch"] = std::make_exception_ptr(AuthenticatorV3SyncError::of(AuthenticatorV3SyncError::Case::recoveryKeyRequired));
    AuthSettingsView &sheet = f.open();
    AuthEncryptionSection &section = *sheet.encryptionSection();
    ASSERT_EQ(section.shownKind(), EncryptionKind::needsRecovery);
    section.recoveryField()->setText(" \t ");
    EXPECT_FALSE(section.recoverButton()->isEnabled()) << "blank";
    section.recoveryField()->setText("  WRONG-CODE  ");
    EXPECT_TRUE(section.recoverButton()->isEnabled());
    f.sync.failNext["recover"] = std::make_exception_ptr(AuthenticatorV3SyncError::of(AuthenticatorV3SyncError::Case::invalidRecoveryKey));
    f.sync.hold = true;
    section.recoverButton()->click();
    f.settle();
    EXPECT_TRUE(section.recoverSpinner()->isVisibleTo(&section)) << "a spinner while the store works";
    EXPECT_FALSE(section.recoverButton()->isEnabled());
    f.sync.hold = false;
    f.sync.release();
    f.settle();
    EXPECT_TRUE(f.sync.calls.contains("recover WRONG-CODE u-1")) << f.sync.calls.join(", ").toStdString();
    ASSERT_EQ(section.shownKind(), EncryptionKind::needsRecovery);
    EXPECT_TRUE(section.failureLine()->isVisibleTo(&section));
    EXPECT_EQ(section.failureLine()->text(), L("auth.v3.recovery.invalid"));
    EXPECT_EQ(section.recoveryField()->text(), "  WRONG-CODE  ") << "kept for correction";

    f.sync.recovered = {true, f.store->snapshot(), 3};
    section.recoverButton()->click();
    f.settle();
    EXPECT_EQ(section.shownKind(), EncryptionKind::ready);
}

TEST(AuthSettings, PushAndPullAskWithTheNumberTheyWouldDropAndMergeNeverAsks)
{
    SettingsFixture f;
    f.cloudHolds({}, true);
    AuthSettingsView &sheet = f.open();
    AuthSyncSection &sync = *sheet.syncSection();
    // Added on another computer after this one's refresh.
    f.cloudHolds({"cloud-1", "cloud-2"}, true);
    EXPECT_EQ(sync.opacity(), 1);

    const qsizetype pushesBefore = f.sync.pushed.size();
    sync.pushButton()->click();
    f.settle();
    ASSERT_NE(test::shownMessageBox(), nullptr);
    EXPECT_EQ(test::shownMessageBox()->text(), "Pushing removes 2 accounts that are only in the cloud.");
    f.controller().escapeRouter().handle();
    QCoreApplication::processEvents();
    EXPECT_EQ(test::shownMessageBox(), nullptr) << "Escape closes the question first";
    EXPECT_EQ(f.view->page(), Page::settings);
    EXPECT_EQ(qsizetype(f.sync.pushed.size()), pushesBefore) << "Escape pushes nothing";
    sync.pushButton()->click();
    f.settle();
    test::shownMessageBox()->findChild<QAbstractButton *>("confirm")->click();
    f.settle();
    EXPECT_GT(qsizetype(f.sync.pushed.size()), pushesBefore) << "the question's button pushes";

    SettingsFixture pull;
    pull.cloudHolds({}, true);
    AuthSyncSection &pulling = *pull.open().syncSection();
    pulling.pullButton()->click();
    pull.settle();
    EXPECT_EQ(test::shownMessageBox(), nullptr) << "nothing local would go: no question";
    ASSERT_TRUE(pull.store->lastSyncedAt());
    EXPECT_NE(pulling.lastSyncLine()->text(), L("auth.sync.never"));

    pull.sync.failNext["fetch"] = SettingsFixture::unreadable();
    pulling.pullButton()->click();
    pull.settle();
    ASSERT_NE(test::shownMessageBox(), nullptr);
    EXPECT_EQ(test::shownMessageBox()->text(), L("auth.sync.checkFail"));
    EXPECT_EQ(test::shownMessageBox()->buttons().size(), 1);
    test::shownMessageBox()->buttons().front()->click();
    QCoreApplication::processEvents();

    SettingsFixture merge;
    merge.cloudHolds({}, true);
    AuthSyncSection &merging = *merge.open().syncSection();
    merge.cloudHolds({"cloud-1"}, true);
    test::waitFor(merge.store->createFolder("Local"));
    EXPECT_TRUE(merging.unsyncedBadge()->isVisibleTo(merge.sheet)) << "a local change";
    merging.mergeButton()->click();
    merge.settle();
    EXPECT_EQ(test::shownMessageBox(), nullptr);
    EXPECT_FALSE(merging.unsyncedBadge()->isVisibleTo(merge.sheet)) << "gone after the sync";
    EXPECT_EQ(merge.store->snapshot().liveAccounts().size(), 2);
}

TEST(AuthSettings, TheSyncSectionWorksOnlyWhileTheEncryptionIsReady)
{
    SettingsFixture f;
    AuthSyncSection &sync = *f.open().syncSection();
    ASSERT_EQ(f.store->cloudEncryptionState().kind, EncryptionKind::needsBackup);
    EXPECT_DOUBLE_EQ(sync.opacity(), AuthSyncSection::dimmedOpacity);
    EXPECT_FALSE(sync.mergeButton()->isEnabledTo(f.sheet));
    const QStringList before = f.sync.calls;
    sync.mergeButton()->click();
    f.settle();
    EXPECT_EQ(f.sync.calls, before) << "a disabled row does not react";

    SettingsFixture set;
    set.cloudHolds({}, true);
    AuthSyncSection &ready = *set.open().syncSection();
    EXPECT_EQ(ready.opacity(), 1);
    EXPECT_TRUE(ready.mergeButton()->isEnabledTo(set.sheet));
}

// A refresh that ends while a recovery still runs makes the state ready before the store is
// free: the section shows at full strength but takes no click until the recovery ends.
TEST(AuthSettings, TheSyncSectionIgnoresClicksWhileTheStoreIsBusyWithTheEncryption)
{
    SettingsFixture f;
    f.sync.failNext["fetch"] = std::make_exception_ptr(AuthenticatorV3SyncError::of(AuthenticatorV3SyncError::Case::recoveryKeyRequired));
    AuthSettingsView &sheet = f.open();
    AuthEncryptionSection &encryption = *sheet.encryptionSection();
    AuthSyncSection &sync = *sheet.syncSection();
    ASSERT_EQ(encryption.shownKind(), EncryptionKind::needsRecovery);
    QTest::keyClicks(encryption.recoveryField(), "code-1");
    f.sync.hold = true;
    QTest::mouseClick(encryption.recoverButton(), Qt::LeftButton);
    f.cloudHolds({}, true);
    auto refreshing = f.store->refresh();
    ASSERT_EQ(f.sync.heldCount(), 2u) << f.sync.calls.join(", ").toStdString();
    f.sync.release(1);
    f.settle();
    ASSERT_EQ(f.store->cloudEncryptionState().kind, EncryptionKind::ready);
    ASSERT_TRUE(f.store->isCloudEncryptionBusy());

    EXPECT_DOUBLE_EQ(sync.opacity(), 1) << "ready: not dimmed";
    const QStringList before = f.sync.calls;
    for (QAbstractButton *row : {sync.mergeButton(), sync.pullButton(), sync.pushButton()}) {
        EXPECT_FALSE(row->isEnabledTo(f.sheet)) << row->objectName().toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
    }
    f.settle();
    EXPECT_EQ(f.sync.calls, before) << "no row reacts while the store is busy";
    EXPECT_EQ(test::shownMessageBox(), nullptr);

    f.sync.hold = false;
    f.sync.release();
    f.settle();
    test::waitFor(std::move(refreshing));
    ASSERT_FALSE(f.store->isCloudEncryptionBusy());
    EXPECT_TRUE(sync.mergeButton()->isEnabledTo(f.sheet));
    QTest::mouseClick(sync.mergeButton(), Qt::LeftButton);
    f.settle();
    EXPECT_TRUE(f.sync.calls.mid(before.size()).contains("fetch u-1")) << "free again, the merge runs";
}

TEST(AuthSettings, RelativeTimesFollowTheChosenLanguage)
{
    const double now = 1'700'000'000;
    L10n::setStoredChoice(QStringLiteral("en"));
    EXPECT_EQ(AuthenticatorPanelView::relative(now - 120, now), "2 min. ago");
    EXPECT_EQ(AuthenticatorPanelView::relative(now - 3 * 3600, now), "3 hr. ago");
    L10n::setStoredChoice(QStringLiteral("zh-Hans"));
    EXPECT_EQ(AuthenticatorPanelView::relative(now - 120, now), "2分钟前");
    L10n::setStoredChoice(std::nullopt);
}
