// Checks of a window's layout: every control or drawn area has a place of
// its own inside the window, and none of those on show covers another.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/window.h"

namespace testsupport {

// A control or a drawn area of a window, in the window's client coordinates.
struct PlacedArea {
  std::string name;
  plat::Rect r;
  bool shown = true;
};

inline bool Overlap(const plat::Rect& a, const plat::Rect& b) { return !a.Intersect(b).IsEmpty(); }
inline bool Inside(const plat::Rect& inner, const plat::Rect& outer) { return inner.Intersect(outer) == inner; }

inline std::string Show(const plat::Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.Width()) + " x " +
         std::to_string(r.Height()) + ")";
}

inline std::string NameOf(const plat::Window& w) { return "control " + std::to_string(w.GetDlgCtrlID()); }

// Not empty, not `missing` (where a reader puts a rectangle whose key is
// missing), inside `window`; the areas on show cover none of each other.
inline void ExpectOwnPlaces(const plat::Rect& window, const std::vector<PlacedArea>& areas,
                            std::optional<plat::Rect> missing = std::nullopt) {
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const PlacedArea& a = areas[i];
    EXPECT_FALSE(a.r.IsEmpty()) << a.name << " has no place";
    if (missing) { EXPECT_NE(a.r, *missing) << a.name << " takes the rectangle of a missing key"; }
    EXPECT_TRUE(Inside(a.r, window)) << a.name << " " << Show(a.r) << " reaches out of " << Show(window);
    if (!a.shown) continue;
    for (std::size_t j = i + 1; j < areas.size(); ++j) {
      if (!areas[j].shown) continue;
      EXPECT_FALSE(Overlap(a.r, areas[j].r))
          << a.name << " " << Show(a.r) << " covers " << areas[j].name << " " << Show(areas[j].r);
    }
  }
}

}  // namespace testsupport
