#include "DAVev/Core/L10n.h"
#include "DAVev/Launcher/BindingPickerView.h"
#include "DAVev/Launcher/FeatureCatalog.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;
using tavrix::test::Snapshot;
using Stage = BindingPickerView::Stage;
using Chooser = BindingPickerView::Chooser;

namespace {

struct Picked {
    ActionRef action;
    QString label;
};

struct Fixture {
    QList<Picked> picks;
    int cancels = 0;
    std::optional<QString> chosen;
    QList<QPair<Chooser, QString>> asked;
    QList<AppEntry> apps{{"/a/files.desktop", "Files", "/a/files.desktop"},
                         {"/a/gimp.desktop", "GNU Image Manipulation", "/a/gimp.desktop"},
                         {"/a/term.desktop", "terminal", "/a/term.desktop"}};
    BindingPickerView view{"Left", apps, [this](const ActionRef &a, const QString &l) { picks.append({a, l}); }, [this] { ++cancels; },
                           [this](QWidget &, Chooser kind, const QString &message) {
                               asked.append({kind, message});
                               return chosen;
                           }};

    QStringList appRows() const
    {
        QStringList rows;
        for (int i = 0; i < view.appList()->count(); ++i)
            rows << view.appList()->item(i)->text();
        return rows;
    }
};

} // namespace

TEST(BindingPicker, WebAddressesNeedAHostAndAreLabelledByIt)
{
    struct Case {
        QString typed;
        std::optional<QString> address;
        QString label;
    };
    const std::vector<Case> cases{
        {"example.com/page", "https://example.com/page", "example.com"},
        {"  http://x.org/a \n", "http://x.org/a", "x.org"},
        {"ftp://files.example.net", "ftp://files.example.net", "files.example.net"},
        {"localhost:8080/path", "https://localhost:8080/path", "localhost"},
        {"https://example.com:443/x?q=1", "https://example.com:443/x?q=1", "example.com"},
        {"file:///tmp/x", std::nullopt, {}},
        {"https://", std::nullopt, {}},
        {"   ", std::nullopt, {}},
        {"", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        const auto choice = BindingPickerView::webChoice(c.typed);
        ASSERT_EQ(choice.has_value(), c.address.has_value()) << c.typed.toStdString();
        if (choice) {
            EXPECT_EQ(choice->address, *c.address);
            EXPECT_EQ(choice->label, c.label);
        }
    }
}

TEST(BindingPicker, AnInvalidAddressWarnsUntilTheNextEdit)
{
    Fixture f;
    f.view.setStage(Stage::web);
    f.view.setUrlText("  ");
    EXPECT_FALSE(f.view.canConfirmWeb());
    f.view.confirmWeb();
    EXPECT_FALSE(f.view.urlInvalid());
    f.view.setUrlText("file:///etc/passwd");
    f.view.confirmWeb();
    EXPECT_TRUE(f.view.urlInvalid());
    EXPECT_EQ(f.view.urlText(), "file:///etc/passwd");
    EXPECT_TRUE(f.view.urlStatus()->text().contains(L10n::string("binding.url.invalid")));
    f.view.urlField()->insert("x");
    EXPECT_FALSE(f.view.urlInvalid());
    f.view.setUrlText("example.com/docs");
    emit f.view.urlField()->returnPressed();
    ASSERT_EQ(f.picks.size(), 1);
    EXPECT_EQ(f.picks[0].action, ActionRef::openURL("https://example.com/docs"));
    EXPECT_EQ(f.picks[0].label, "example.com");
}

TEST(BindingPicker, BackClearsTheSearchButKeepsTheAddress)
{
    Fixture f;
    EXPECT_EQ(f.view.stage(), Stage::root);
    f.view.setStage(Stage::apps);
    EXPECT_EQ(f.view.headerTitle()->text(), L10n::string("binding.cat.apps"));
    f.view.setQuery("gimp");
    f.view.back();
    EXPECT_EQ(f.view.stage(), Stage::root);
    EXPECT_EQ(f.view.query(), "");
    f.view.setStage(Stage::web);
    f.view.setUrlText("example.com");
    f.view.back();
    f.view.setStage(Stage::web);
    EXPECT_EQ(f.view.urlText(), "example.com");
}

TEST(BindingPicker, TheSearchIgnoresCaseAndKeepsBlanks)
{
    Fixture f;
    f.view.setQuery("FILES");
    EXPECT_EQ(f.view.filteredApps(), QList<AppEntry>{f.apps[0]});
    f.view.setQuery(" ");
    EXPECT_EQ(f.view.filteredApps(), QList<AppEntry>{f.apps[1]});
    f.view.setQuery("nothing");
    EXPECT_EQ(f.appRows(), (QStringList{L10n::string("binding.browseOther"), L10n::string("binding.noMatchApp")}));
    f.view.setQuery("");
    EXPECT_EQ(f.appRows(), (QStringList{L10n::string("binding.browseOther"), L10n::string("binding.installed"), "Files",
                                        "GNU Image Manipulation", "terminal"}));
}

TEST(BindingPicker, ApplicationsAndFeaturesArePickedFromTheirLists)
{
    Fixture f;
    f.view.setStage(Stage::apps);
    emit f.view.appList()->itemClicked(f.view.appList()->item(4));
    ASSERT_EQ(f.picks.size(), 1);
    EXPECT_EQ(f.picks[0].action, ActionRef::launchApp("/a/term.desktop"));
    EXPECT_EQ(f.picks[0].label, "terminal");

    QListWidget *features = f.view.featureList();
    ASSERT_EQ(features->count(), 1 + FeatureCatalog::all().size());
    for (int i = 0; i < FeatureCatalog::all().size(); ++i)
        EXPECT_EQ(features->item(i + 1)->text(), FeatureCatalog::all()[i].name());
    L10n::setStoredChoice(QStringLiteral("zh-Hans"));
    f.view.pickFeature("weather");
    L10n::setStoredChoice(std::nullopt);
    EXPECT_EQ(f.picks[1].action, ActionRef::feature("weather"));
    EXPECT_EQ(f.picks[1].label, QStringLiteral("天气"));
}

TEST(BindingPicker, OpenDialogsBindTheChosenPath)
{
    Fixture f;
    f.view.chooseFolder();
    EXPECT_TRUE(f.picks.isEmpty()); // cancelled
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.asked[0].first, Chooser::folder);
    EXPECT_TRUE(f.asked[0].second.contains(QStringLiteral("Alt+←")));

    f.chosen = "/home/me/Projects";
    f.view.chooseFolder();
    f.chosen = "/home/me/notes.final.md";
    f.view.chooseFile();
    const QString desktop = test::TestHome::path() + "/editor.desktop";
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Text Editor\nExec=true\n");
    file.close();
    f.chosen = desktop;
    f.view.chooseApp();
    f.chosen = test::TestHome::path() + "/org.example.Viewer.desktop";
    f.view.chooseApp();
    ASSERT_EQ(f.picks.size(), 4);
    EXPECT_EQ(f.picks[0].action, ActionRef::openFolder("/home/me/Projects"));
    EXPECT_EQ(f.picks[0].label, "Projects");
    EXPECT_EQ(f.picks[1].action, ActionRef::openFile("/home/me/notes.final.md"));
    EXPECT_EQ(f.picks[1].label, "notes.final.md");
    EXPECT_EQ(f.picks[2].action, ActionRef::launchApp(desktop));
    EXPECT_EQ(f.picks[2].label, "Text Editor");
    EXPECT_EQ(f.picks[3].label, "org.example.Viewer");
}

TEST(BindingPicker, CancelReportsOnce)
{
    Fixture f;
    for (QPushButton *button : f.view.findChildren<QPushButton *>()) {
        if (button->text() == L10n::string("common.cancel"))
            button->click();
    }
    EXPECT_EQ(f.cancels, 1);
    EXPECT_TRUE(f.picks.isEmpty());
}

TEST(BindingPicker, RendersEachStage)
{
    Fixture f;
    EXPECT_EQ(f.view.size(), QSize(460, 560));
    EXPECT_EQ(BindingPickerView::keyText("A"), QStringLiteral("Alt+A"));
    for (Stage stage : {Stage::root, Stage::apps, Stage::web, Stage::features}) {
        f.view.setStage(stage);
        EXPECT_FALSE(Snapshot::of(f.view, "picker-stage-" + QString::number(int(stage))).isNull());
    }
}
