#include "viewer/setup/user_ptz_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/testing.h"

namespace fs = std::filesystem;
using namespace viewer;

// Names reach the file as they are typed; the file's own mark must not eat one.
TEST(UserPtzFile, SavedNamesReadBackWhole) {
  const struct { const char* name; } cases[] = {{"Zoom"}, {"\xEF\xBB\xBFZoom"}, {"\xEF\xBB\xBF"}, {"Pr\xC3\xA9set"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtzCommandSlot slot;
    slot.name = c.name;
    slot.length = 2;
    slot.bytes[0] = 0xA0, slot.bytes[1] = 0x05;
    const std::string text = FormatUserPtzLine(slot.name, slot) + FormatUserPtzLine("Next", slot);
    const plat::testing::TempFolder dir;
    const fs::path file = dir / "user.tl";
    ASSERT_TRUE(SaveUserPtzFile(file, text));
    const auto back = LoadUserPtzFile(file, nullptr);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].name, c.name);
    EXPECT_EQ((*back)[0].length, 2);
    EXPECT_EQ((*back)[0].bytes[0], 0xA0);
    EXPECT_EQ((*back)[1].name, "Next");
  }
}
