#include "DAVev/Panel/PanelFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using tavrix::PanelFileDialog;

TEST(PanelFileDialog, OpensInTheHomeFolderUnlessAskedForAnotherPlace)
{
    ASSERT_NE(QDir::currentPath(), QDir::homePath());
    const std::unique_ptr<QFileDialog> anywhere(PanelFileDialog::create(nullptr));
    EXPECT_EQ(anywhere->directory().absolutePath(), QDir::homePath());

    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const std::unique_ptr<QFileDialog> there(PanelFileDialog::create(nullptr, QStringLiteral("Choose"), place.path()));
    EXPECT_EQ(there->directory().absolutePath(), QDir(place.path()).absolutePath());
}

// A chooser run over a window, also by exec(), holds that window alone: the application's other
// windows (the status item's among them) still take clicks while it is up.
TEST(PanelFileDialog, AChooserOverAWindowLeavesTheOtherWindowsAnswering)
{
    QWidget asker;
    asker.resize(200, 100);
    asker.show();
    QPushButton other(QStringLiteral("Other"));
    other.resize(100, 40);
    other.show();
    int clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&clicks] { ++clicks; });
    const std::unique_ptr<QFileDialog> dialog(PanelFileDialog::create(&asker));
    int clicksWhileUp = -1;
    QMetaObject::invokeMethod(
        dialog.get(),
        [&] {
            QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, other.rect().center());
            clicksWhileUp = clicks;
            dialog->reject();
        },
        Qt::QueuedConnection);
    dialog->exec();
    EXPECT_EQ(clicksWhileUp, 1) << "another window of the application was blocked";
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
}
