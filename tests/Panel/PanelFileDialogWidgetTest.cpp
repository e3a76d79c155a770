#include "DAVev/Panel/PanelFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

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
