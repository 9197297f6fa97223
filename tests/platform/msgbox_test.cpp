// A real message box, as the user sees it.
#include "platform/ui/msgbox.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/testing.h"

using namespace plat;

namespace {

// Words of a message the program might show, repeated to `n` characters.
std::string Words(std::size_t n) {
  const std::string words = "The recorder at 192.168.1.160 did not answer the login request in time. ";
  std::string s;
  while (s.size() < n) s += words;
  s.resize(n);
  return s;
}

std::string WithoutZeroWidthSpaces(std::string s) {
  for (std::size_t at; (at = s.find("\xE2\x80\x8B")) != std::string::npos;) s.erase(at, 3);
  return s;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Show(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A long message wraps inside its box and the box stays on the screen, for
// words and for a long run without a space (a path, an answer from the
// network); markup in the text is shown as it is.
TEST(MessageBoxShown, LongTextWrapsInsideTheBoxOnTheScreen) {
  const struct {
    const char* what;
    std::string text;
    bool wraps;
  } cases[] = {
      {"short", "Connect failed", false},
      {"300 in words", Words(300), true},
      {"1200 in words", Words(1200), true},
      {"300 unbroken", std::string(300, 'W'), true},
      {"markup", "<b>bold</b> <a href='x'>link</a> " + std::string(280, 'x'), true},
  };
  for (const auto& c : cases) {
    int answer = 0;
    const auto shown =
        plat::testing::InspectModal([&] { answer = MessageBox(nullptr, c.text, "ERROR", MB_OK | MB_ICONERROR); });
    ASSERT_TRUE(shown.has_value()) << c.what;
    EXPECT_EQ(answer, IDOK) << c.what;
    EXPECT_EQ(WithoutZeroWidthSpaces(shown->message), c.text) << c.what;
    EXPECT_TRUE(shown->plainText) << c.what;
    ASSERT_FALSE(shown->text.IsEmpty()) << c.what;
    EXPECT_TRUE(Inside(shown->text, shown->frame))
        << c.what << ": text " << Show(shown->text) << " frame " << Show(shown->frame);
    EXPECT_TRUE(Inside(shown->frame, shown->screen))
        << c.what << ": frame " << Show(shown->frame) << " screen " << Show(shown->screen);
    if (c.wraps) {
      // More than one line, in a box no wider than three quarters of the screen.
      EXPECT_GT(shown->text.Height(), 40) << c.what;
      EXPECT_LE(shown->frame.Width(), shown->screen.Width() * 3 / 4) << c.what;
    }
  }
}

}  // namespace
