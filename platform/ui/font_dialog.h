// The font dialog for screen fonts: the user picks a font or cancels. Tests
// replace it with a handler, as they do message boxes.
#pragma once
#include <functional>
#include <optional>

#include "platform/gfx/dc.h"

namespace plat {

class Window;

// The chosen font (face, character height in pixels as a negative height,
// weight, italic, underline), or nothing when the user cancelled.
std::optional<Font> ChooseFont(Window* owner, const Font& initial);

// Replaces the dialog; an empty handler restores the real one.
using FontDialogHandler = std::function<std::optional<Font>(Window* owner, const Font& initial)>;
void SetFontDialogHandler(FontDialogHandler handler);

// Tests of the real dialog: called once it is up with the font it shows;
// the answer is picked and accepted, or nothing cancels.
using FontDialogProbe = std::function<std::optional<Font>(const Font& shown)>;
void SetFontDialogProbe(FontDialogProbe probe);

}  // namespace plat
