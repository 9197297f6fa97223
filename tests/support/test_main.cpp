// Test main: the application object runs offscreen, so windows exist without a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/app.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  plat::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
