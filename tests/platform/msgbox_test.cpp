// The message-box hook.
#include "platform/msgbox.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(MessageBoxHook, InstalledHandlerAnswersAndDefaultFollowsFlags)
{
    std::string seen;
    auto previous = SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        seen = text;
        return IDNO;
    });
    EXPECT_EQ(MessageBox("Question?", "", MB_YESNO), IDNO);
    EXPECT_EQ(seen, "Question?");
    SetMessageBoxHandler(previous);

    EXPECT_EQ(DefaultMessageBoxAnswer(MB_OK), IDOK);
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(DefaultMessageBoxAnswer(MB_RETRYCANCEL), IDRETRY);
}

TEST(MessageBoxHook, TaskDialogWithoutAnyoneToAskChoosesNothing)
{
    TaskDialogRequest request;
    request.instruction = "Delete or open?";
    request.links = {{100, "&Delete"}, {101, "&Open"}};
    request.defaultButton = 100;
    EXPECT_EQ(TaskDialog(request), IDCANCEL); // not the default link: nobody chose to delete
    auto previous = SetTaskDialogHandler([](const TaskDialogRequest& r) { return r.links.back().id; });
    EXPECT_EQ(TaskDialog(request), 101);
    SetTaskDialogHandler(previous);
}
