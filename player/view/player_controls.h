// The player's skin controls as the view uses them.
#pragma once
#include "player/view/player_skin_button.h"
#include "player/view/skin_slider.h"
