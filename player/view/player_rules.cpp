/*
 * Turns skin strings, pixels, channel masks and button ids into the rectangles, page numbers,
 * button states and texts that the player's window shows. No function keeps state between calls,
 * and only the folder and write checks touch the disk. The paging functions lean on one limit,
 * LastPage, so the Next button and the forward search stop at the same page. Input out of range
 * mostly gives a neutral result, such as empty rectangles, -1 or a clamped table entry.
 */
#include "player/view/player_rules.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "player/engine/engine_view.h"
#include "player/view/player_ids.h"
#include "viewer/common/frame_record.h"

namespace player {

std::string CommandLineText(const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) text += ' ';
    text += args[i];
  }
  // Quotes go before the cut, so they do not use up the character limit.
  std::erase(text, '"');
  if (text.size() > kCommandLineChars) text.resize(kCommandLineChars);
  return text;
}

// The length test comes first because size() - 4 would wrap on a shorter text and make substr
// throw.
bool IsBackupFileName(std::string_view text) { return text.size() >= 4 && text.substr(text.size() - 4) == ".RQZ"; }

// With pal set, "<10><20><300><200>" reads as 10, 20, 300, 200 and returns left 10, top 124, right
// 310, bottom 324: the last two numbers are a size, and PAL moves both top and bottom.
plat::Rect ParsePlayerRect(std::string_view value, bool pal) {
  std::array<int, 4> v{};
  std::size_t k = 0, i = 0;
  // Separators that run together give no number; any other piece takes the
  // next place, reading 0 when it is not a number.
  while (i < value.size() && k < v.size()) {
    const std::size_t end = value.find_first_of("<>", i);
    const std::string_view piece = value.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (!piece.empty()) {
      long n = 0;
      bool neg = false;
      std::size_t p = 0;
      while (p < piece.size() && piece[p] == ' ') ++p;
      if (p < piece.size() && (piece[p] == '-' || piece[p] == '+')) neg = piece[p++] == '-';
      while (p < piece.size() && piece[p] >= '0' && piece[p] <= '9' && n < 100000000) n = n * 10 + (piece[p++] - '0');
      v[k++] = int(neg ? -n : n);
    }
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  const int y = v[1] + (pal ? kPalExtraHeight : 0);
  return {v[0], y, v[0] + v[2], y + v[3]};
}

std::string MakeFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::error_code statEc;
  // The folder's presence decides, not ec, so one that already existed counts as success.
  if (std::filesystem::is_directory(folder, statEc)) return {};
  // Something other than a folder has the name, so ec is replaced to give that as the reason.
  if (std::filesystem::exists(folder, statEc))
    ec = std::make_error_code(std::errc::file_exists);
  else if (!ec)
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
  std::string why = ec.message();
  if (ec == std::errc::file_exists || ec == std::errc::not_a_directory) why += " and is not a folder";
  return "Cannot make the folder " + folder.string() + ": " + why;
}

std::string WriteProblem(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return std::make_error_code(std::errc::is_a_directory).message();
  // Append mode tests write access without truncating what the file holds; a file that is missing
  // gets created.
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) return std::generic_category().message(errno);
  std::fclose(f);
  // The file opens now, so the system has no reason left to report.
  return "the write failed";
}

std::array<plat::Rect, 16> TileRects(int n, plat::Point o, int vw, int vh, bool halfSingle) {
  std::array<plat::Rect, 16> r{};
  if (n < 1 || n > 4) return r;
  const int w = vw / n, h = vh / n;
  for (int i = 0; i < n * n; ++i) {
    const int c = i % n, row = i / n;
    // Neighbours share an edge. Division drops the remainder: 704 pixels in three columns give 234
    // each, with 2 left unused at the right.
    r[std::size_t(i)] = {o.x + w * c, o.y + h * row, o.x + w * (c + 1), o.y + h * (row + 1)};
  }
  if (n == 1) {
    // The margins are fixed numbers: in a 720 x 480 area they leave 180 and 120 pixels on each
    // side.
    const plat::Rect whole = halfSingle ? plat::Rect{o.x + 180, o.y + 120, o.x + 180 + vw / 2, o.y + 120 + vh / 2}
                                        : plat::Rect{o.x, o.y, o.x + vw, o.y + vh};
    r.fill(whole);
  } else if (n == 2) {
    // Repeating the page's tiles lets a channel number index the array directly: channel 6 gets
    // the rectangle of tile 2.
    for (int k = 4; k < 16; ++k) r[std::size_t(k)] = r[std::size_t(k % 4)];
  } else if (n == 3) {
    for (int k = 9; k < 16; ++k) r[std::size_t(k)] = r[std::size_t(k - 9)];
  }
  return r;
}

int LastPage(int n, int channelCount) {
  if (n < 1 || n > 4) return 0;
  const int big = n * n;
  // With 16 channels, n = 3 gives 1 - 1 + 1 = 1 and n = 2 gives 4 - 1 = 3. Fewer channels than
  // tiles can give -1, which both callers here take as no next page.
  return channelCount / big - 1 + (16 % big != 0 ? 1 : 0);
}

PageDisplay ComputePageDisplay(int n, int pageStart, int channelCount) {
  PageDisplay d;
  if (n < 1 || n > 4) return d;
  const int big = n * n;
  // Rounds down to the first channel of a page: for n = 3, a start of 12 becomes 9, page 1.
  d.pageStart = n != 1 ? pageStart / big * big : pageStart;
  d.pageIndex = d.pageStart / big;
  d.prevEnabled = d.pageIndex > 0;
  d.nextEnabled = d.pageIndex < LastPage(n, channelCount);
  return d;
}

namespace {
// The bound of 32 keeps the shift within the mask's width.
bool PageHasSeen(int page, int big, std::uint32_t seen) {
  // A page before the first holds no channel.
  for (int c = std::max(0, page * big); c < page * big + big && c < 32; ++c)
    if (seen & (1u << c)) return true;
  return false;
}
}  // namespace

int FindSeenPage(bool next, int page, int n, std::uint32_t seen, int channelCount) {
  if (n < 1 || n > 4) return -1;
  const int big = n * n;
  if (next) {
    if (page >= LastPage(n, channelCount)) return -1;
    for (int p = page + 1; p <= 16 / big; ++p)
      if (PageHasSeen(p, big, seen)) return p;
  } else {
    for (int p = page - 1; p >= 0; --p)
      if (PageHasSeen(p, big, seen)) return p;
  }
  return -1;
}

int FirstSeenChannel(std::uint32_t seen, int channelCount) {
  for (int c = 0; c < channelCount && c < 16; ++c)
    if (seen & (1u << c)) return c;
  return -1;
}

// A negative k, or one past the last channel, returns the default, whose change of false leaves
// the buttons alone.
ChannelPageButtons ChannelButtonPages(int k, int count) {
  if (k == 0) return {true, false, true};
  if (k > 0 && k < count - 1) return {true, true, true};
  if (k == count - 1) return {true, true, false};
  return {};
}

std::string_view SpeedText(int i) {
  static constexpr std::array<std::string_view, kSpeedSteps> kTexts = {"1/4x", "1/2x", " 1x ", " 2x ",
                                                                       " 4x",  " 8x",  "16x"};
  return kTexts[std::size_t(std::clamp(i, 0, kSpeedSteps - 1))];
}

std::string_view DelayText(int i, int firstIndex) {
  static constexpr std::array<std::string_view, kDelaySteps> kTexts = {"   1 ",  "   2 ", "   4  ",
                                                                       "   8  ", "  16 ", "  32 "};
  // Brings both numberings to 0..5: index 3 counted from 1 and index 2 counted from 0 both read 4.
  const int n = i - firstIndex;
  return kTexts[std::size_t(std::clamp(n, 0, kDelaySteps - 1))];
}

// A step past either end stays at that end; lo must not exceed hi.
int StepIndex(int index, bool up, int lo, int hi) { return std::clamp(up ? index + 1 : index - 1, lo, hi); }

// Playing forward, a space presses 1014 and remembers 1013; once paused, the next space presses
// 1013. Fast play remembers the same button as plain play in its direction, and other states press
// nothing but keep the memory.
SpaceAction SpaceBarAction(int state, int resume) {
  switch (state) {
    case kPlayPause: return {resume ? resume : 1013, resume};
    case kPlayForward:
    case kPlayFastForward: return {1014, 1013};
    case kPlayBackward:
    case kPlayFastBackward: return {1014, 1015};
    default: return {0, resume};
  }
}

// The order must match the index column in ToolTipIndex; the last key is its answer for an
// unlisted control.
const std::array<std::string_view, 24> kToolTipKeys = {
    "TTIP_EXIT",     "TTIP_SPEED",    "TTIP_SPEEDUP",          "TTIP_SPEEDDN",
    "TTIP_DELAY",    "TTIP_DELAYUP",  "TTIP_DELAYDN",          "TTIP_OPEN",
    "TTIP_BACKUP",   "TTIP_EDIT",     "TTIP_SETTING",          "TTIP_MODE",
    "TTIP_PREV",     "TTIP_NEXT",     "TTIP_NG_END",           "TTIP_NG_FFPLAY",
    "TTIP_NG_FPLAY", "TTIP_NG_PAUSE", "TTIP_NG_BPLAY",         "TTIP_NG_RWPLAY",
    "TTIP_NG_START", "TTIP_CH",       "TTIP_NAVIGATION_STATE", "TTIP_NULL"};

int ToolTipIndex(int id) {
  struct Row {
    int first, last, index;
  };
  static constexpr Row kRows[] = {
      {IDC_EXIT, IDC_EXIT, 0},
      {IDC_SPEED_VAL, IDC_SPEED_VAL, 1},
      {IDC_SPEED_UP, IDC_SPEED_UP, 2},
      {IDC_SPEED_DN, IDC_SPEED_DN, 3},
      {IDC_DELAY_VAL, IDC_DELAY_VAL, 4},
      {IDC_DELAY_UP, IDC_DELAY_UP, 5},
      {IDC_DELAY_DN, IDC_DELAY_DN, 6},
      {IDC_OPEN, IDC_OPEN, 7},
      {IDC_BACKUP, IDC_BACKUP, 8},
      {IDC_EDIT, IDC_EDIT, 9},
      {IDC_SETTING, IDC_SETTING, 10},
      {IDC_MODE_1, IDC_MODE_16, 11},
      {IDC_PREV_PAGE, IDC_PREV_PAGE, 12},
      {IDC_NEXT_PAGE, IDC_NEXT_PAGE, 13},
      {IDC_NG_END, IDC_NG_END, 14},
      {IDC_NG_FFPLAY, IDC_NG_FFPLAY, 15},
      {IDC_NG_FPLAY, IDC_NG_FPLAY, 16},
      {IDC_NG_PAUSE, IDC_NG_PAUSE, 17},
      {IDC_NG_BPLAY, IDC_NG_BPLAY, 18},
      {IDC_NG_RWPLAY, IDC_NG_RWPLAY, 19},
      {IDC_NG_START, IDC_NG_START, 20},
      {IDC_CH_FIRST, IDC_CH_LAST, 21},
      {IDC_STATE_FIRST, IDC_STATE_LAST, 22},
  };
  for (const Row& r : kRows)
    if (id >= r.first && id <= r.last) return r.index;
  return 23;
}

std::string ToolTipText(std::string_view text) { return std::string(text.substr(0, kToolTipChars)); }

std::string QualityCaption(std::uint32_t flags, bool pal) {
  return std::string(viewer::PictureQualityName(viewer::PictureQuality(flags))) + viewer::PictureSizeText(flags, !pal);
}

// Noon and midnight both give hour 0, told apart by pm; 23 gives 11 with pm set.
ClockFace ClockFaceOf(int hour) { return hour >= 12 ? ClockFace{hour - 12, true} : ClockFace{hour, false}; }

std::string PanelDateText(bool valid, int y, int m, int d) {
  if (!valid) return "DATE : --- / --- / ---";
  char b[64];
  std::snprintf(b, sizeof b, "DATE : %02d / %02d / %02d", y, m, d);
  return b;
}

// For width 200, thumb 20 and range 1000 the travel is 180; a release at 100 puts the left edge at
// 90 and returns 500. The product is taken in 64 bits so that a large range cannot overflow.
int SliderSeekPosition(int released, int width, int thumbWidth, int range) {
  const int travel = width - thumbWidth;
  if (travel <= 0) return 0;
  const int left = std::clamp(released - thumbWidth / 2, 0, travel);
  return int(std::int64_t(left) * range / travel);
}

plat::Rect ClockArea(const std::array<plat::Rect, 6>& cells) {
  const int w = cells[0].Width(), h = cells[0].Height();
  const int widths[6] = {2 * w, cells[1].Width(), 2 * w, 2 * w, cells[4].Width(), cells[5].Width()};
  plat::Rect area{};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const plat::Rect r = plat::Rect::XYWH(cells[i].left, cells[i].top, widths[i], h);
    // An empty cell is skipped, or its position would stretch the union to a place where nothing
    // is drawn.
    if (r.IsEmpty()) continue;
    area = area.IsEmpty() ? r
                          : plat::Rect{std::min(area.left, r.left), std::min(area.top, r.top),
                                       std::max(area.right, r.right), std::max(area.bottom, r.bottom)};
  }
  return area;
}

std::string PanelTimeText(bool valid, int h, int mi, int s) {
  if (!valid) return "TIME : --- : --- : ---";
  char b[64];
  std::snprintf(b, sizeof b, "TIME : %02d : %02d : %02d", h, mi, s);
  return b;
}

std::string TileTimeText(int y, int m, int d, int h, int mi, int s) {
  char b[80];
  std::snprintf(b, sizeof b, "%02d/%02d/%02d  %02d:%02d:%02d        ", y, m, d, h, mi, s);
  return b;
}

// The caller may use out only after true, as an unlisted code leaves it untouched. A 720 x 480
// picture at 0, 0 gives 4, 0, 704, 474 in the first group and 4, 4, 716, 474 in the second.
bool TileStretchFor(std::uint32_t code, int x, int y, int w, int h, TileStretch& out) {
  switch (code) {
    case 0x10004:
    case 0x10008:
    case 0x10016:
    case 0x30004:
    case 0x30008:
    case 0x30016: out = {plat::Rect::XYWH(x + 4, y, w - 20, h - 6), 0}; return true;
    case 0x20004:
    case 0x20008:
    case 0x20016: out = {plat::Rect::XYWH(x + 4, y + 4, w - 8, h - 10), 2}; return true;
    default: return false;
  }
}

}  // namespace player
