#pragma once

#include "DAVev/ImageTools/ImageToolsFileChooser.h"

namespace tavrix::test {

// Answers each chooser with what the test set; counts what was asked.
class FakeImageToolsFileChooser final : public ImageToolsFileChooser {
public:
    void chooseImages(QWidget *, Done done) override
    {
        ++imageRequests;
        done(images);
    }
    void chooseFolder(QWidget *, Done done) override
    {
        ++folderRequests;
        done(folder);
    }
    void cancel() override { ++cancels; }

    QList<QUrl> images;
    QList<QUrl> folder;
    int imageRequests = 0;
    int folderRequests = 0;
    int cancels = 0;
};

} // namespace tavrix::test
