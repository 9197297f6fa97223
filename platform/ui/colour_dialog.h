// The colour dialog: the user picks a colour or cancels. Tests replace it
// with a handler, as they do message boxes.
#pragma once
#include <functional>
#include <optional>

#include "platform/core/types.h"

namespace plat {

class Window;

// The chosen colour, or nothing when the user cancelled.
std::optional<COLORREF> ChooseColor(Window* owner, COLORREF initial);

// Replaces the dialog; an empty handler restores the real one.
using ColorDialogHandler = std::function<std::optional<COLORREF>(Window* owner, COLORREF initial)>;
void SetColorDialogHandler(ColorDialogHandler handler);

// Tests of the real dialog: called once it is up with the colour it shows;
// the answer is picked and accepted, or nothing cancels.
using ColorDialogProbe = std::function<std::optional<COLORREF>(COLORREF shown)>;
void SetColorDialogProbe(ColorDialogProbe probe);

}  // namespace plat
