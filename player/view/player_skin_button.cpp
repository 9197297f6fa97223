/*
 * Narrows the button type before handing the images to the base class, which receives a code of 0
 * whatever the caller passed.
 */
#include "player/view/player_skin_button.h"

namespace player {

void CSkinButton::SetImages(std::string_view normal, std::string_view down, std::string_view on,
                            std::string_view onReEnabled, std::string_view disabled, int /*code*/, int type) {
  const int kept = type == kit::SKIN_TYPE_MOMENTARY || type == kit::SKIN_TYPE_LATCH ? type : kit::SKIN_TYPE_TOGGLE;
  kit::CSkinButton::SetImages(normal, down, on, onReEnabled, disabled, 0, kept);
}

}  // namespace player
