// Skin pieces of the player's own panels (export panel, picture editor):
// rectangles with the player's default and buttons whose images lie in the
// program folder.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "kit/skin_button.h"
#include "platform/core/types.h"
#include "platform/gfx/bitmap.h"

namespace player {

// A "<x><y><w><h>" rectangle of res.ini; missing: "<0><0><20><10>".
plat::Rect ReadPanelRect(const std::filesystem::path& ini, std::string_view section, std::string_view key);

// A momentary skin button with the NORMAL, DOWN and DISABLE images of
// `section` (joined to the program folder), no images while on, created as
// child `id` of `parent`, placed on top at `rect` and shown.
void SetupPanelButton(kit::CSkinButton& button, plat::Window& parent, const std::filesystem::path& ini,
                      const std::filesystem::path& programFolder, std::string_view section, int id,
                      const plat::Rect& rect);

// The file a bitmap name of res.ini gives in `programFolder`: "\" and "/"
// separate folders, a missing part is matched without regard to case, and a
// name that would climb out of the folder gives "EMPTY", as "EMPTY" does.
std::string PanelImagePath(const std::filesystem::path& programFolder, std::string_view name);

// A bitmap of res.ini (the value joined to the program folder); empty for "EMPTY" or a file that does not load.
plat::Bitmap LoadPanelBitmap(const std::filesystem::path& ini, const std::filesystem::path& programFolder,
                             std::string_view section, std::string_view key);

}  // namespace player
