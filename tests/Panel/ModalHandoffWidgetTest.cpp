#include "DAVev/Panel/ModalHandoff.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrix;

namespace {

std::unique_ptr<QWindow> shownWindow(Qt::WindowModality modality = Qt::NonModal, QWindow *over = nullptr)
{
    auto window = std::make_unique<QWindow>();
    window->setModality(modality);
    window->setTransientParent(over);
    window->show();
    return window;
}

} // namespace

// Qt's own rule: a window-modal window blocks the hierarchy it stands over, an application-modal
// one every window; the question asked last, itself unblocked, is the one to hand over to.
TEST(ModalHandoff, TheBlockerIsTheLastQuestionOverTheWindowsHierarchy)
{
    const auto editor = shownWindow();
    const auto other = shownWindow();
    const auto editorChild = shownWindow(Qt::NonModal, editor.get());
    EXPECT_EQ(ModalHandoff::blockerOf(*editor), nullptr) << "no question yet";

    const auto question = shownWindow(Qt::WindowModal, editor.get());
    EXPECT_EQ(ModalHandoff::blockerOf(*editor), question.get());
    EXPECT_EQ(ModalHandoff::blockerOf(*editorChild), question.get()) << "a window of the editor's hierarchy";
    EXPECT_EQ(ModalHandoff::blockerOf(*other), nullptr) << "another window is free";
    EXPECT_EQ(ModalHandoff::blockerOf(*question), nullptr) << "the question itself is free";

    const auto followUp = shownWindow(Qt::WindowModal, question.get());
    EXPECT_EQ(ModalHandoff::blockerOf(*editor), followUp.get()) << "the question's own question is the free one";
    EXPECT_EQ(ModalHandoff::blockerOf(*question), followUp.get());
    followUp->hide();
    EXPECT_EQ(ModalHandoff::blockerOf(*editor), question.get()) << "a hidden question blocks nothing";

    const auto everything = shownWindow(Qt::ApplicationModal);
    EXPECT_EQ(ModalHandoff::blockerOf(*other), everything.get());
    const auto overEverything = shownWindow(Qt::NonModal, everything.get());
    EXPECT_EQ(ModalHandoff::blockerOf(*overEverything), nullptr) << "a window over the modal one is free";
}
