// The player's skin controls as the view uses them.
#pragma once
#include "kit/plain_skin_button.h"
#include "kit/skin_layout.h"
#include "kit/stretched_slider.h"
