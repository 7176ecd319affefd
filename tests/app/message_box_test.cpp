#include "platform/os/message_box.h"

#include <gtest/gtest.h>

#include "platform/os/display.h"
#include "platform/os/fatal.h"
#include "tests/app/stdout_capture.h"

namespace {

// Nothing here opens the display, so no box can be shown: the question goes to the console
// and the default answer is taken.
TEST(MessageBox, WithoutADisplayTheDefaultAnswerIsTaken) {
  ASSERT_FALSE(HasDisplay());
  BeginStdout();
  EXPECT_TRUE(AskYesNo("Try anyway?", "Warning", true));
  EXPECT_FALSE(AskYesNo("Try later?", "Warning", false));
  std::string out = EndStdout();
  EXPECT_NE(out.find("Warning: Try anyway? [no display: Yes]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Warning: Try later? [no display: No]\n"), std::string::npos) << out;
}

TEST(FatalExitDeathTest, EndsAtOnceWithExitCodeOne) {
  EXPECT_EXIT(FatalExit("Error %s.", "loading"), testing::ExitedWithCode(1), "");
}

}  // namespace
