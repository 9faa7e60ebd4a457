// Whether a change counts as unsaved work the way a person meets it: closing the picture's window
// asks about it, and the frame's Save All writes it.
#pragma once

#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {

// The document saved to the file as it stands, and the file removed again, so that a later Save
// shows by writing it anew.
inline void SaveThenRemove(engine::CImageDoc* doc, const std::filesystem::path& file)
{
    ASSERT_TRUE(doc->OnSaveDocument(file.string()));
    ASSERT_FALSE(doc->IsModified());
    std::filesystem::remove(file);
}

// After a change: one the file keeps makes closing the window ask (the question is cancelled
// here, the document stays) and the frame's Save All write the file; any other lets the window
// close unasked and Save All pass the picture by.
inline void ExpectSaveOffered(
    engine::CMainFrame* frame, engine::CImageDoc* doc, const std::filesystem::path& file, bool offered)
{
    // Not asserted only: unasked, the close below would take the document away.
    ASSERT_EQ(doc->IsModified(), offered);
    if (offered) {
        std::vector<std::string> asked;
        const platform::MessageBoxHandler previous
            = platform::SetMessageBoxHandler([&asked](const std::string& text, const std::string&, unsigned) {
                  asked.push_back(text);
                  return platform::IDCANCEL;
              });
        static_cast<engine::CDockChildWnd*>(doc->frame)->close();
        QApplication::processEvents();
        platform::SetMessageBoxHandler(previous);
        EXPECT_EQ(asked, std::vector<std::string> { "The file is modified.  Do you want to save it first?" });
        ASSERT_NE(doc->frame, nullptr);
    } else {
        EXPECT_FALSE(engine::HasUnsavedWork(*doc));
    }
    // The frame's Save All writes the pictures that hold unsaved work, whatever has the keyboard.
    ASSERT_TRUE(frame->RouteCommand(42865));
    EXPECT_EQ(std::filesystem::exists(file), offered);
    EXPECT_FALSE(doc->IsModified());
}

} // namespace enginetest
