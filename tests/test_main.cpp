// Entry of every test executable: tests never read the terminal, and they run on the
// headless window backend unless the environment chooses another.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("VEXLOR_TERMINAL", "off", 1);
  ::setenv("VEXLOR_VIDEO", "headless", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
