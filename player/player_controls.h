// The player's skin controls as the view uses them.
#pragma once
#include "player/player_skin_button.h"
#include "player/skin_slider.h"
