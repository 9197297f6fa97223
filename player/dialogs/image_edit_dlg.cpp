/*
 * Edits one still in memory and uses the window's own surface as the source for saving and
 * printing. CreateSkinned comes first, since SetRecord needs the ini path and origin it stores;
 * WM_EDIT_LOADPICTURE then loads the file named in the record. A button press stores an operation
 * in pending_ and forces a paint, and Paint applies it to picture_ in place, so presses add up.
 * SavePicture and PrintPicture copy what the last paint left in the picture rectangle, at screen
 * size, not the pixels of picture_.
 */
#include "player/dialogs/image_edit_dlg.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "kit/picture.h"
#include "platform/core/clock.h"
#include "platform/gfx/print_document.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/print_dialog.h"
#include "player/dialogs/panel_skin.h"
#include "player/engine/text_format.h"
#include "player/engine/unique_name.h"
#include "viewer/common/avi_capture_steps.h"

namespace player {

namespace {

// The PAL picture is 576 - 480 = 96 rows taller, the same amount as kPalShift, so the buttons
// below the picture keep their distance from it.
constexpr int kPictureWidth = 720, kNtscRows = 480, kPalRows = 576;
// The PAL form of SAVE, PRINT and CLOSE lies this much lower.
constexpr int kPalShift = 96;
constexpr std::uintptr_t kNoticeTimer = 1;
// PrintPicture makes one page and has no loop for copies, so page ranges and selections are not
// offered and the copies are left to the printer driver.
constexpr unsigned kPrintFlags =
    plat::PD_NOSELECTION | plat::PD_NOPAGENUMS | plat::PD_HIDEPRINTTOFILE | plat::PD_USEDEVMODECOPIESANDCOLLATE;
const std::string kRule(89, '_');

struct ButtonRow {
  int id;
  const char* section;
  const char* posKey;
  const char* label;
  int blanks;  // so a label overwrites a longer one on its opaque background
  int op;
  bool palShift;
};
// Row i belongs to buttons_[i], so the order here is also the order of Button(index). SAVE, PRINT
// and CLOSE have kEditNone because OnButton handles them by id.
constexpr ButtonRow kButtons[9] = {
    {kEditBright, "BTN_BRIGHT", "POS_BRIGHT", "BRIGHT", 25, kEditBrighter, false},
    {kEditDark, "BTN_DARK", "POS_DARK", "DARK", 28, kEditDarker, false},
    {kEditSharpen, "BTN_SHARPEN", "POS_SHARPEN", "SHARPEN", 25, kEditSharpenOp, false},
    {kEditBlur, "BTN_BLUR", "POS_BLUR", "BLUR", 28, kEditSmoothOp, false},
    {kEditContrastUp, "BTN_CONTRAST_UP", "POS_CONTRAST_UP", "CONTRAST UP", 16, kEditContrastRaise, false},
    {kEditContrastDown, "BTN_CONTRAST_DN", "POS_CONTRAST_DN", "CONTRAST DOWN", 2, kEditContrastLower, false},
    {kEditSave, "BTN_SAVE", "POS_SAVE", "SAVE", 28, kEditNone, true},
    {kEditPrint, "BTN_PRINT", "POS_PRINT", "PRINT", 28, kEditNone, true},
    {kEditClose, "BTN_CLOSE_EDIT", "POS_CLOSE", nullptr, 0, kEditNone, true},
};
// Entry i fills texts_[i], which is read through TextSlot, so both orders must change together:
// entry 7, POS_COMMAND, is kCommand.
constexpr const char* kTextKeys[9] = {"POS_REC_DATE_TIME_TXT", "POS_REC_DATE",  "POS_REC_TIME",
                                      "POS_IMG_SIZE_TXT",      "POS_IMG_WIDTH", "POS_IMG_HEIGHT",
                                      "POS_COMMAND_TXT",       "POS_COMMAND",   "POS_SAVE_OK"};

std::string PrintTime(const RecordTime& t) { return FormatTime("%d-%02d-%02d %02d:%02d:%02d", t); }

}  // namespace

std::filesystem::path EditorJpegName(const std::filesystem::path& folder, const RecordTime& t) {
  return folder / FormatTime("%04d%02d%02d_%02d%02d%02d.jpg", t);
}

// Changes the image in place with no way back: BRIGHT pressed twice adds the step of 10 two times,
// and DARK subtracts it from the result.
bool ApplyEditOperation(const CImageFilter& filter, BmpImage& image, int op) {
  switch (op) {
    case kEditBrighter: return filter.AdjustBrightness(image, kEditBrightnessStep);
    case kEditDarker: return filter.AdjustBrightness(image, -kEditBrightnessStep);
    case kEditSharpenOp: return filter.Sharpen(image);
    case kEditSmoothOp: return filter.Smooth(image);
    case kEditRemoveNoise: return filter.RemoveNoise(image);
    case kEditContrastRaise: return filter.AdjustContrast(image, kEditContrastStep);
    case kEditContrastLower: return filter.AdjustContrast(image, -kEditContrastStep);
    default: return false;
  }
}

bool WriteBmpFile(const std::filesystem::path& path, const std::uint8_t* pixels, int width, int height,
                  const plat::BitmapInfoHeader& header) {
  if (!pixels || width <= 0 || height <= 0) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  // File rows are padded to a multiple of 4 bytes: a width of 10 gives 30 bytes of pixels, a
  // stride of 32 and 2 bytes of padding. The padding is at most 3 bytes, the size of pad.
  const std::size_t row = std::size_t(width) * 3, stride = plat::DibStride(width, 24);
  std::uint8_t head[54] = {'B', 'M'};
  // Writes the lowest byte first, as BMP requires, whatever the machine's byte order: 54 becomes
  // 54, 0, 0, 0.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  // The file size is at offset 2 and the start of the pixels at offset 10: the 14-byte file header
  // and the 40-byte info header make 54. The reserved bytes between the two fields stay zero.
  put32(2, std::uint32_t(stride * std::size_t(height) + 54));
  put32(10, 54);
  std::memcpy(head + 14, &header, sizeof header);
  f.write(reinterpret_cast<const char*>(head), sizeof head);
  const std::uint8_t pad[3] = {0, 0, 0};
  for (int y = 0; y < height && f; ++y) {
    f.write(reinterpret_cast<const char*>(pixels + std::size_t(y) * row), std::streamsize(row));
    f.write(reinterpret_cast<const char*>(pad), std::streamsize(stride - row));
  }
  // Buffered data may fail to reach the disk only now, so the flush is part of the result.
  return bool(f.flush());
}

CImageEditDlg::CImageEditDlg(EditorHost* host) : host_(host) {}

CImageEditDlg::~CImageEditDlg() = default;

bool CImageEditDlg::CreateSkinned(const std::filesystem::path& programFolder, const std::filesystem::path& resIni) {
  // A second call keeps the existing window and reads the skin, the rectangles and the buttons
  // again.
  if (!IsCreated() && !Create(nullptr, plat::Rect{0, 0, kPictureWidth, kNtscRows}, plat::WS_POPUP, 0, "Image Edit"))
    return false;
  SetWindowText("Image Edit");
  folder_ = programFolder;
  ini_ = resIni;
  label_ = "NONE";
  ntsc_ = LoadPanelBitmap(ini_, folder_, "RQZ_EDIT", "NTSKIN");
  pal_ = LoadPanelBitmap(ini_, folder_, "RQZ_EDIT", "PALSKIN");
  overlayOrigin_ = ReadPanelRect(ini_, "EDIT POS", "POS_OVERLAY_TERM");
  // The NTSC height holds until SetRecord says which standard the picture has.
  pictureRect_ = plat::Rect::XYWH(overlayOrigin_.left, overlayOrigin_.top, kPictureWidth, kNtscRows);
  for (std::size_t i = 0; i < 9; ++i) {
    const ButtonRow& r = kButtons[i];
    SetupPanelButton(buttons_[i], *this, ini_, folder_, r.section, r.id, ReadPanelRect(ini_, "EDIT POS", r.posKey));
  }
  SetBackgroundColor(plat::RGB(255, 255, 255));
  font_ = {.face = "Arial", .height = 12, .weight = plat::FW_BOLD, .width = 5};
  for (std::size_t i = 0; i < 9; ++i) texts_[i] = ReadPanelRect(ini_, "EDIT POS", kTextKeys[i]);
  OnMessage(WM_EDIT_LOADPICTURE, [this](plat::WPARAM, plat::LPARAM) {
    LoadPicture();
    return plat::LRESULT(0);
  });
  OnMessage(plat::WM_PAINT, [this](plat::WPARAM, plat::LPARAM) {
    Paint();
    return plat::LRESULT(0);
  });
  for (const ButtonRow& r : kButtons)
    OnCommand(r.id, [this, id = r.id](unsigned code) {
      if (code == plat::BN_CLICKED) OnButton(id);
    });
  OnMessage(plat::WM_TIMER, [this](plat::WPARAM w, plat::LPARAM) {
    if (w == kNoticeTimer) {
      // The timer would repeat; ending it here makes the notice go once. The repaint of its
      // rectangle brings back the background over the text.
      KillTimer(kNoticeTimer);
      InvalidateRect(texts_[kSaveOk], false);
    }
    return plat::LRESULT(0);
  });
  // A press anywhere moves the window.
  OnMessage(plat::WM_LBUTTONDOWN, [this](plat::WPARAM, plat::LPARAM) {
    StartWindowMove();
    return plat::LRESULT(0);
  });
  // Made anew at each call, because Release drops it and without a filter no picture can be
  // loaded.
  filter_ = std::make_unique<CImageFilter>();
  shown_ = true;
  Invalidate();
  return true;
}

void CImageEditDlg::SetRecord(bool pal, int windowWidth, int windowHeight, const EditPictureRecord& record) {
  isPal_ = pal;
  windowWidth_ = windowWidth, windowHeight_ = windowHeight;
  record_ = record;
  pictureRect_ = plat::Rect::XYWH(overlayOrigin_.left, overlayOrigin_.top, kPictureWidth, pal ? kPalRows : kNtscRows);
  const RecordTime& t = record.recordTime;
  dateText_ = FormatText("DATE : %d / %02d / %02d", t.year, t.month, t.day);
  timeText_ = FormatText("TIME : %02d : %02d : %02d", t.hour, t.minute, t.second);
  for (std::size_t i = 0; i < 9; ++i) {
    if (!kButtons[i].palShift) continue;
    // Read from the ini again rather than taken from the button, so the shift never adds up: a top
    // of 500 becomes 596 for each PAL record and is 500 again for NTSC.
    plat::Rect r = ReadPanelRect(ini_, "EDIT POS", kButtons[i].posKey);
    if (pal) r = r.Offset(0, kPalShift);
    buttons_[i].MoveWindow(r, true);
    buttons_[i].BringToTop();
    buttons_[i].ShowWindow(plat::SW_SHOW);
  }
  const plat::Rect at = GetWindowRect();
  // Keeps the window where the user has moved it and changes only its size.
  MoveWindow(plat::Rect::XYWH(at.left, at.top, windowWidth, windowHeight), true);
}

void CImageEditDlg::SetBitmapInfo(const plat::BitmapInfoHeader& header) {
  // A header without an image size is ignored and the former one stays. header_ supplies only the
  // sizes shown and printed as text; drawing uses the picture's own header.
  if (header.biSizeImage != 0) header_ = header;
}

void CImageEditDlg::Release() {
  KillTimer(kNoticeTimer);
  picture_.reset();
  filter_.reset();
  ntsc_ = {};
  pal_ = {};
}

void CImageEditDlg::OnButton(int id) {
  const ButtonRow* row = nullptr;
  for (const ButtonRow& r : kButtons)
    if (r.id == id) row = &r;
  if (!row) return;
  // Must return before the label is built: the CLOSE row's label is null, and a std::string can't
  // be made from that.
  if (id == kEditClose) return CloseEditor();
  if (id == kEditSave) SavePicture();
  const std::string label = std::string(row->label) + std::string(std::size_t(row->blanks), ' ');
  if (id == kEditPrint) {
    label_ = label;
    // Shows the new label before the print dialog opens and holds this function up.
    PaintNow(texts_[kCommand]);
    PrintPicture();
    return;
  }
  label_ = label;
  pending_ = row->op;
  // Painting at once runs the operation before another press can replace pending_. SAVE has no
  // operation, so only its label is drawn again.
  PaintNow(row->op != kEditNone ? pictureRect_ : texts_[kCommand]);
}

void CImageEditDlg::PaintNow(const plat::Rect& r) {
  InvalidateRect(r, false);
  InvalidateRect(texts_[kCommand], false);
  // Paints now instead of when the message queue is next empty.
  UpdateWindow();
}

void CImageEditDlg::LoadPicture() {
  // A file that can't be loaded, or a released filter, leaves picture_ empty; Paint then draws the
  // background without picture or texts.
  picture_ = filter_ ? filter_->LoadBmp(record_.picturePath) : std::nullopt;
  shown_ = true;
  InvalidateRect(pictureRect_, false);
}

void CImageEditDlg::Paint() {
  // Constructed even when nothing is shown: this is what marks the window's area as painted, and
  // without it WM_PAINT would keep coming.
  plat::PaintDC dc(this);
  if (!shown_) return;
  const plat::Bitmap& background = isPal_ ? pal_ : ntsc_;
  // The dialog's white shows where there is no background bitmap.
  if (background.IsNull())
    dc.FillSolidRect(GetClientRect(), plat::RGB(255, 255, 255));
  else
    dc.BitBlt(0, 0, windowWidth_, windowHeight_, background, 0, 0);
  // The operation runs once, at the paint after its button.
  if (picture_ && filter_) ApplyEditOperation(*filter_, *picture_, pending_);
  // Cleared even without a picture, so a press made then isn't applied to one loaded later. Paints
  // with other causes, such as the window being uncovered, find kEditNone and leave the picture
  // alone.
  pending_ = kEditNone;
  if (!picture_) return;
  const int pw = pictureRect_.Width(), ph = pictureRect_.Height();
  // Scales into a bitmap of its own first, so the window gets the finished picture in one copy.
  plat::Bitmap mem(pw, ph);
  bool drawn;
  {
    plat::DeviceContext m(mem);
    const std::span<const std::uint8_t> px = picture_->Pixels();
    drawn = m.StretchDIBits(0, 0, pw, ph, 0, 0, picture_->Width(), picture_->Height(), px.data(), px.size(),
                            picture_->Header());
  }
  if (!drawn) return;
  // Leaves a frame of one pixel where the background shows: a 720 x 480 rectangle gets 718 x 478
  // pixels.
  dc.BitBlt(pictureRect_.left + 1, pictureRect_.top + 1, pw - 2, ph - 2, mem, 0, 0);
  DrawInfoTexts(dc);
}

void CImageEditDlg::DrawInfoTexts(plat::DeviceContext& dc) {
  dc.SelectFont(font_);
  // The opaque background wipes out the former text, which the blanks after the command labels
  // rely on.
  dc.SetBkMode(plat::OPAQUE);
  dc.SetBkColor(plat::RGB(24, 24, 24));
  dc.SetTextColor(plat::RGB(141, 198, 63));
  dc.DrawText("RECORD DATE/TIME", texts_[kRecDateTimeTxt], plat::DT_WORDBREAK);
  dc.DrawText("IMAGE SIZE", texts_[kImgSizeTxt], plat::DT_WORDBREAK);
  dc.DrawText("COMMAND", texts_[kCommandTxt], plat::DT_WORDBREAK);
  dc.SetTextColor(plat::RGB(205, 205, 205));
  dc.DrawText(dateText_, texts_[kRecDate], plat::DT_WORDBREAK);
  dc.DrawText(timeText_, texts_[kRecTime], plat::DT_WORDBREAK);
  dc.DrawText(FormatText("WIDTH  : %d pixel", header_.biWidth), texts_[kImgWidth], plat::DT_WORDBREAK);
  dc.DrawText(FormatText("HEIGHT: %d pixel", header_.biHeight), texts_[kImgHeight], plat::DT_WORDBREAK);
  dc.DrawText(label_, texts_[kCommand], plat::DT_SINGLELINE);
}

std::vector<std::uint8_t> CImageEditDlg::GrabPictureArea(int skipTop, int& width, int& height) {
  // PRINT leaves out one row, so 720 x 480 becomes 720 x 479. An empty or negative rectangle gives
  // an empty vector, which the save takes as failure and the print as a page without picture.
  width = pictureRect_.Width(), height = pictureRect_.Height() - skipTop;
  if (width <= 0 || height <= 0) return {};
  plat::Bitmap area(width, height);
  {
    // Held only for the copy, so the surface can't change halfway through it; the conversion below
    // works on the copy.
    std::lock_guard lock(SurfaceLock());
    plat::DeviceContext dc(area);
    dc.BitBlt(0, 0, width, height, Surface(), pictureRect_.left, pictureRect_.top + skipTop);
  }
  return viewer::Dib24Rows(area, true);
}

bool CImageEditDlg::SavePicture() {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px = GrabPictureArea(0, w, h);
  if (px.empty()) return false;
  const std::filesystem::path folder = folder_ / "Backup";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto name = CreateUniqueFile(EditorJpegName(folder, record_.recordTime), "(%d)");
  if (!name) return false;
  const std::size_t stride = plat::DibStride(w, 24);
  // The rows come bottom-up and the JPEG writer is given them top-down; without the flip the
  // picture would be upside down.
  kit::FlipRows(px.data(), w, h, 3, stride);
  if (!kit::WriteJpegFile(*name, px.data(), w, h, 80, stride)) {
    // The name is already taken on disk by now, so a failed write must not leave that file behind.
    std::filesystem::remove(*name, ec);
    return false;
  }
  lastSaved_ = *name;
  // The notice only once the file is there; it goes at the next paint a
  // second later, without holding the window meanwhile.
  plat::MessageBeep(plat::MB_OKCANCEL);
  {
    plat::ClientDC dc(this);
    dc.SelectFont(font_);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(plat::RGB(255, 255, 0));
    dc.DrawText(kSaveOkNotice, texts_[kSaveOk], 0);
  }
  SetTimer(kNoticeTimer, 1000);
  return true;
}

bool CImageEditDlg::PrintPicture() {
  int w = 0, h = 0;
  // Taken before the dialog opens, so the page shows the picture as it was when PRINT was pressed.
  const std::vector<std::uint8_t> px = GrabPictureArea(1, w, h);
  const std::optional<plat::PrintSetup> setup = plat::RunPrintDialog(this, kPrintFlags);
  if (!setup) return false;
  plat::PrintDocument doc(*setup);
  const int dpiX = doc.GetDeviceCaps(plat::LOGPIXELSX), dpiY = doc.GetDeviceCaps(plat::LOGPIXELSY);
  // Scales layout units, 84 to the inch, to printer dots: at 600 dpi u(120) is 72000 / 84, rounded
  // to 857.
  auto u = [dpiY](int n) { return plat::MulDiv(n, dpiY, 84); };
  const int x0 = dpiX, top = dpiY;
  // Takes two and a half inches off the paper's width: at 600 dpi a 5100-dot page leaves 5100 -
  // 1200 - 300 = 3600, and the height is 2700, always 4:3 whatever the video standard.
  const int W = doc.GetDeviceCaps(plat::PHYSICALWIDTH) - 2 * x0 - x0 / 2, H = W * 3 / 4;
  if (!doc.StartDoc("RQZ IMAGE PRINT")) {
    plat::MessageBox(this, kNoPrinterDriver, "", plat::MB_OK);
    return false;
  }
  if (!doc.StartPage()) return false;
  plat::PageDC& dc = doc.Page();
  // A negative height asks for the size of the characters rather than of the line cell.
  dc.SelectFont({.face = "Arial", .height = -u(10), .weight = plat::FW_NORMAL});
  const plat::Size a = dc.GetTextExtent("A");
  const int cw = a.cx, lh = a.cy;
  if (!px.empty()) {
    plat::BitmapInfoHeader hd;
    hd.biWidth = w;
    // A positive height marks the rows as bottom-up, the order GrabPictureArea returns.
    hd.biHeight = h;
    hd.biBitCount = 24;
    hd.biSizeImage = std::uint32_t(px.size());
    dc.StretchDIBits(x0, top + u(120), W, H, 0, 0, w, h, px.data(), px.size(), hd);
  }
  dc.TextOut(x0, top, "RQZ IMAGE EDIT");
  dc.TextOut(x0 + cw + u(430), top, "VER 1.4");
  const int y1 = top + lh + u(1), y2 = y1 + lh + u(10), y3 = y2 + lh + u(4);
  dc.TextOut(x0, y1, kRule);
  dc.TextOut(x0 + cw + u(175), y2, "BACKUP DATE/TIME");
  dc.TextOut(x0 + cw + u(75), y3, PrintTime(record_.firstTime));
  dc.TextOut(x0 + cw + u(210), y3, "~");
  dc.TextOut(x0 + cw + u(260), y3, PrintTime(record_.lastTime));
  // The lines below the picture follow from its height: at 600 dpi, with H at 2700, y4 is 600 +
  // 857 + 2700 = 4157.
  const int y4 = top + u(120) + H, y5 = y4 + lh + u(300), y6 = y5 + lh + u(6);
  // Channels count from 0 in the record and from 1 on paper: channel 0 prints as "01 CH".
  dc.TextOut(x0, y4, FormatText("%02d CH", record_.channel + 1));
  dc.TextOut(x0 + cw + u(385), y4, PrintTime(record_.recordTime));
  dc.TextOut(x0, y5, kRule);
  const plat::LocalTime now = plat::GetLocalTime();
  dc.TextOut(x0, y6, PrintTime({now.year, now.month, now.day, now.hour, now.minute, now.second}));
  dc.TextOut(x0 + cw + u(410), y6, FormatText("%03d * %03d PIXEL", header_.biWidth, header_.biHeight));
  doc.EndPage();
  return doc.EndDoc();
}

void CImageEditDlg::CloseEditor() {
  // Cleared first, so a paint arriving during the switch draws nothing; the next LoadPicture sets
  // it again.
  shown_ = false;
  picture_.reset();
  if (host_) host_->ShowMainWindow(true);
  ShowWindow(plat::SW_HIDE);
}

}  // namespace player
