// Control ids, timers and messages of the player's main form, and the fixed
// texts its controls show.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/types.h"

namespace player {

enum PlayerControlId : int {
  IDC_MODE_1 = 1003,
  IDC_MODE_4 = 1004,
  IDC_MODE_9 = 1005,
  IDC_MODE_16 = 1006,
  IDC_BACKUP = 1007,
  IDC_SETTING = 1008,
  IDC_EDIT = 1009,
  IDC_NG_END = 1011,
  IDC_NG_FFPLAY = 1012,
  IDC_NG_FPLAY = 1013,
  IDC_NG_PAUSE = 1014,
  IDC_NG_BPLAY = 1015,
  IDC_NG_RWPLAY = 1016,
  IDC_NG_START = 1017,
  IDC_DELAY_VAL = 1022,
  IDC_SPEED_VAL = 1023,
  IDC_PAGE_VAL = 1024,
  IDC_OPEN = 1028,
  IDC_PREV_PAGE = 1030,
  IDC_NEXT_PAGE = 1031,
  IDC_DELAY_DN = 1035,
  IDC_AUDIO_CH1 = 1036,
  IDC_DELAY_UP = 1037,
  IDC_SPEED_DN = 1039,
  IDC_SPEED_UP = 1041,
  IDC_AUDIO_CH2 = 1042,
  IDC_STATE_FIRST = 1043,  // lamps START, RW, BP, PAUSE, FP, FF, END
  IDC_STATE_LAST = 1049,
  IDC_CH_FIRST = 1050,  // channels 1 to 16
  IDC_CH_LAST = 1065,
  IDC_AUDIO_CH3 = 1066,
  IDC_SLIDER = 1067,
  IDC_AUDIO_CH4 = 1068,
  IDC_EXIT = 1069,
  IDC_TEMPLATE_1070 = 1070,
  IDC_AUDIO_FLAG = 1072,
  IDC_AUDIO_SKIP = 1073,
};

constexpr int kLampCount = 7;
constexpr int kChannelButtons = 16;
constexpr std::array<int, 4> kAudioRadioIds = {IDC_AUDIO_CH1, IDC_AUDIO_CH2, IDC_AUDIO_CH3, IDC_AUDIO_CH4};
// The seven play buttons, start to end.
constexpr std::array<int, 7> kPlayButtonIds = {IDC_NG_START, IDC_NG_RWPLAY, IDC_NG_BPLAY, IDC_NG_PAUSE,
                                               IDC_NG_FPLAY, IDC_NG_FFPLAY, IDC_NG_END};

constexpr std::uintptr_t IDT_PLAYER_CLOCK = 100;
constexpr unsigned kClockPeriodMs = 1000;

// Messages the view posts to itself from the engine's calls.
constexpr plat::UINT WM_PLAYER_TILES = plat::WM_USER + 0x140;
constexpr plat::UINT WM_PLAYER_QUALITY = plat::WM_USER + 0x141;
constexpr plat::UINT WM_PLAYER_STANDARD = plat::WM_USER + 0x142;
constexpr plat::UINT WM_PLAYER_PLAYSTATE = plat::WM_USER + 0x143;
constexpr plat::UINT WM_PLAYER_SLIDER = plat::WM_USER + 0x144;
constexpr plat::UINT WM_PLAYER_START_BUTTONS = plat::WM_USER + 0x145;
constexpr plat::UINT WM_PLAYER_END_BUTTONS = plat::WM_USER + 0x146;
constexpr plat::UINT WM_PLAYER_AUDIO_ENABLE = plat::WM_USER + 0x147;
constexpr plat::UINT WM_PLAYER_FILE_LIST = plat::WM_USER + 0x148;
constexpr plat::UINT WM_PLAYER_MESSAGE = plat::WM_USER + 0x149;
constexpr plat::UINT WM_PLAYER_ASK = plat::WM_USER + 0x14A;
// Posted by the group engine's threads.
constexpr plat::UINT WM_GROUP_MODE = plat::WM_USER + 0x150;     // wParam old mode, lParam new mode
constexpr plat::UINT WM_GROUP_PICTURE = plat::WM_USER + 0x151;  // wParam channel
// Posted by the view to itself after a change of video standard, which lays
// the controls out again and resets the page display as for a frame-stream
// part: puts back the group's page (wParam, the page start when the standard
// changed) and its page buttons.
constexpr plat::UINT WM_GROUP_PAGES = plat::WM_USER + 0x152;

// The video area grows by this much in PAL, and so does the window.
constexpr int kPalExtraHeight = 104;
constexpr int kVideoWidth = 720;
constexpr int kNtscVideoHeight = 480;
constexpr int kPalVideoHeight = 576;

constexpr int kToolTipCount = 24;
constexpr std::size_t kToolTipChars = 79;
constexpr std::size_t kCommandLineChars = 127;

constexpr std::string_view kProgramName = "Ardeny";
constexpr std::string_view kSkinFileName = "res.ini";
constexpr std::string_view kAnotherInstance = "Another instance of this program exists";
constexpr std::string_view kNeedsResource = "Can't create window. Needs another resource.";
constexpr std::string_view kFrameCaption = "RQZ PLAYER";
constexpr std::string_view kAudioInitFailed = "Audio initialize exception.";
constexpr std::string_view kOpenFilter = "RQZ Files (*.rqz)|*.rqz||";
constexpr std::string_view kEmptyValue = "EMPTY";

}  // namespace player
