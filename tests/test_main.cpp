// Entry of every test executable: tests never read the terminal, they run on the
// headless window backend, and their sound goes to the silent audio device (time runs,
// nothing is heard, even on a machine with a sound card), unless the environment chooses
// otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("VEXLOR_TERMINAL", "off", 1);
  ::setenv("VEXLOR_VIDEO", "headless", 0);
  ::setenv("VEXLOR_AUDIO", "silent", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
