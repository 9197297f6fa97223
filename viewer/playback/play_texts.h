// The playback window's texts as plain functions: the play time, the time
// panel's dates, the positions, the link and play status lines and the
// picture quality. Language lookups come from section "STATUS_STRING".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/link/link_states.h"
#include "viewer/link/play_time.h"

namespace viewer {

// "%02d:%02d:%02d" of a PlayTimeWord.
std::string PlayTimeText(std::uint32_t playTime);
// "%04d/%02d/%02d  %02d:%02d:%02d", or dashes for a range not yet known.
std::string RecordTimeText(const FrameDateTime& t, bool known);
// "%02d FPS" of the frames shown in the last second.
std::string FpsText(int fps);
// "%03d%%" of a position: as it is for the JPEG model, else in ten-thousandths.
std::string PercentText(std::uint32_t value, std::uint32_t modelCode);

// The status line of a code; none for kStatusConnected, which draws nothing.
std::optional<std::string> PlaybackLinkStatusText(StatusLineCode code, int retryCount, std::uint32_t channelStatus);
// The language key of a play status the DVR reports; empty for none.
std::string_view PlayStatusKey(PlayStatus status, std::uint32_t modelCode);
// That key looked up, or an empty text.
std::string PlayStatusText(PlayStatus status, std::uint32_t modelCode);
// "%s                      " of the language text "SEARCHING".
std::string SearchingText();

// The quality name of a picture's flags followed by its resolution.
std::string PlaybackQualityText(std::uint32_t flags, std::uint32_t videoStandard);

}  // namespace viewer
