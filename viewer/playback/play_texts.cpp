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
  static const char* const names[] = {"BASIC", "NORMAL", "ENHANCED", "FINE", "SUPER FINE"};
  const std::uint32_t q = flags >> 24;
  // A quality byte without a name shows its number.
  std::string s = q < 5 ? names[q] : FormatText("QUALITY %u", q);
  const bool ntsc = standard == kVideoStandardNtsc;
  if (flags & 1u)
    s += ntsc ? "@360*240            \n" : "@360*288           \n";
  else if (flags & 2u)
    s += ntsc ? "@360*120            \n" : "@360*144           \n";
  else if (flags & 4u)
    s += ntsc ? "@720*480            \n" : "@720*576           \n";
  else
    s += ntsc ? "@720*240            \n" : "@720*288           \n";
  return s;
}

}  // namespace viewer
