// Message numbers other windows and threads rely on, and the registered messages.
#include "app/shell/messages.h"

#include <gtest/gtest.h>

using namespace app;

// Pins the private message numbers to literal values, so that renumbering one fails here, and
// checks that the registered messages get distinct numbers from the registered range.
TEST(PrivateMessages, FixedNumbers)
{
    EXPECT_EQ(UM_DEFERRED_CREATE, 2024u);
    EXPECT_EQ(UM_ITEM_CHANGED, 2025u);
    EXPECT_EQ(UM_PATTERN_MENU, 2030u);
    EXPECT_EQ(UM_REBUILD_PATTERNS, 2032u);
    EXPECT_EQ(UM_RUN_NEXT_STEP, 2033u);
    EXPECT_EQ(UM_APPLY_SELECTION, 2034u);
    EXPECT_EQ(UM_OUTPUT_DONE, 2035u);
    EXPECT_EQ(UM_PATTERN_CHOSEN, 2036u);
    EXPECT_EQ(UM_SEND_MAIL, 2037u);
    EXPECT_EQ(UM_OUTPUT_FILE, 2038u);
    EXPECT_EQ(UM_RESTART_WIZARD, 2039u);
}

TEST(PrivateMessages, RegisteredMessagesAreDistinctAndStable)
{
    EXPECT_GE(PERCENTAGE_CHANGED, platform::kFirstRegisteredMessage);
    EXPECT_GE(PERCENTAGE_DROP, platform::kFirstRegisteredMessage);
    EXPECT_NE(PERCENTAGE_CHANGED, PERCENTAGE_DROP);
    // Registering a name a second time must return the number it already has; that is how separate
    // callers agree on a message without sharing a constant.
    EXPECT_EQ(platform::RegisterWindowMessage("percentage_changed"), PERCENTAGE_CHANGED);
    EXPECT_EQ(platform::RegisterWindowMessage("PERCENTAGE_DROP"), PERCENTAGE_DROP);
    EXPECT_EQ(platform::RegisterWindowMessage(""), 0u);
}
