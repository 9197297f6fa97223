#include "viewer/playback/play_texts.h"

#include "kit/lang.h"
#include "viewer/common/dvr_model.h"
#include "viewer/common/format_text.h"
#include "viewer/common/frame_record.h"
#include "viewer/playback/play_rules.h"

namespace viewer {

std::string PlayTimeText(std::uint32_t t) {
  return FormatText("%02d:%02d:%02d", PlayTimeHour(t), PlayTimeMinute(t), PlayTimeSecond(t));
}

std::string RecordTimeText(const FrameDateTime& t, bool known) {
  if (!known) return "----/--/--  --:--:--";
  return FormatText("%04d/%02d/%02d  %02d:%02d:%02d", int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute),
                    int(t.second));
}

std::string FpsText(int fps) { return FormatText("%02d FPS", fps); }

std::string PercentText(std::uint32_t value, std::uint32_t modelCode) {
  // Integer division drops the remainder: for other models 500000 gives "050%" and 999999 still
  // gives "099%".
  return FormatText("%03u%%", modelCode == kDvrModelJpeg ? value : value / 10000);
}

std::optional<std::string> PlaybackLinkStatusText(StatusLineCode code, int retryCount, std::uint32_t s) {
  switch (code) {
    case kStatusDisconnected: return std::string("DISCONNECT             ");
    case kStatusConnected: return std::nullopt;
    case kStatusReconnecting: return std::string("TRY RECONNECTION       ");
    case kStatusConnectFailed: return std::string("CONNECTION FAIL:       ");
    case kStatusRequestingImage: return FormatText("%s %d", "TRY REQUEST IMAGE      ", retryCount);
    case kStatusChannelState:
      return FormatText("[CH%d][Alarm:%d Loss:%d Motion:%d]", int(s & 0xFF), int((s >> 24) & 0xFF),
                        int((s >> 16) & 0xFF), int((s >> 8) & 0xFF));
    default: return std::string();
  }
}

std::string_view PlayStatusKey(PlayStatus status, std::uint32_t modelCode) {
  const bool jpeg = modelCode == kDvrModelJpeg;
  switch (status) {
    case kPlayStatusError: return "ERROR";
    case kPlayStatusStopped: return "STOP PLAY IMAGE";
    case kPlayStatusNoImage: return jpeg ? "RECORDING OVERTOOK \r\nPLAY BACK" : "NO SEARCH IMAGE";
    case kPlayStatusEnd: return "END OF PLAY";
    case kPlayStatusInvalidDate: return "INVALID DATE";
    case kPlayStatusStart: return jpeg ? "START OF PLAY" : "";
    default: return "";
  }
}

std::string PlayStatusText(PlayStatus status, std::uint32_t modelCode) {
  const std::string_view key = PlayStatusKey(status, modelCode);
  if (key.empty()) return {};
  return kit::ReadLangString("STATUS_STRING", key, key);
}

std::string SearchingText() {
  return kit::ReadLangString("STATUS_STRING", "SEARCHING", "SEARCHING") + "                      ";
}

std::string PlaybackQualityText(std::uint32_t flags, std::uint32_t standard) {
  const std::uint32_t q = PictureQuality(flags);
  const std::string_view name = PictureQualityName(q);
  // A quality byte without a name shows its number.
  std::string s = name.empty() ? FormatText("QUALITY %u", q) : std::string(name);
  const bool ntsc = standard == kVideoStandardNtsc;
  // The line's trailing blanks, one fewer for PAL, as the window has them.
  return s + PictureSizeText(flags, ntsc) + std::string(ntsc ? 12 : 11, ' ') + "\n";
}

}  // namespace viewer
