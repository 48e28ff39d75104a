// The Mac OS build's interface routines show nothing; each leaves one
// message for the debugger.
#include <gtest/gtest.h>

#include "DebugStr.h"
#include "MacInterface.h"

namespace {

TEST(MacInterface, EachRoutineLeavesItsMessage) {
    const int before = DebugStrCallCount();

    EXPECT_FALSE(DoUI(nullptr));
    EXPECT_EQ(DebugStrLastMessage(), "NOT IMPLEMENTED Boolean DoUI (GPtr globals)");

    const unsigned char version[] = {3, '1', '.', '0'};
    EXPECT_EQ(ShowVersionAlert(nullptr, nullptr, 1, 2, version, version), 0);
    EXPECT_EQ(DebugStrLastMessage(), "NOT IMPLEMENTED ShowVersionAlert");

    ShowAbout(16000);
    EXPECT_EQ(DebugStrLastMessage(), "NOT IMPLEMENTED void ShowAbout (short dialogID)");

    AboutRecord about{};
    DoAbout(&about);  // by way of ShowAbout
    EXPECT_EQ(DebugStrLastMessage(), "NOT IMPLEMENTED void ShowAbout (short dialogID)");

    EXPECT_EQ(DebugStrCallCount(), before + 4);
}

}  // namespace
