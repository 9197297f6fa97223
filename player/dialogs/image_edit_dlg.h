// The picture editor: a still of the video area, brightened, darkened,
// sharpened, smoothed or given more or less contrast, saved as a JPEG file
// in the Backup folder beside the program and printed on one page with its
// times. A caption-less skinned window shown in place of the main window.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kit/skin_button.h"
#include "platform/core/window.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "player/engine/backup_files.h"
#include "player/engine/image_filter.h"

namespace player {

constexpr plat::UINT WM_EDIT_LOADPICTURE = 0x1000;

// Button control ids.
constexpr int kEditBright = 1015, kEditDark = 1016, kEditSharpen = 1017, kEditBlur = 1018;
constexpr int kEditContrastUp = 1021, kEditContrastDown = 1022, kEditSave = 1036, kEditPrint = 1023;
constexpr int kEditClose = 1008;

// The pending picture operation, run at the next paint.
enum EditOperation : int {
  kEditNone = 0,
  kEditBrighter = 1,
  kEditDarker = 2,
  kEditSharpenOp = 3,
  kEditSmoothOp = 4,
  kEditRemoveNoise = 7,
  kEditContrastRaise = 8,
  kEditContrastLower = 9,
};
// Brightness and contrast steps of the buttons.
constexpr int kEditBrightnessStep = 10, kEditContrastStep = 10;

inline constexpr const char* kSaveOkNotice = "BACKUP OK!";
inline constexpr const char* kNoPrinterDriver = "No Printer Driver is installed";

// What the view hands the editor.
struct EditPictureRecord {
  int channel = 0;
  std::filesystem::path picturePath;
  RecordTime firstTime, lastTime, recordTime;
};

// The editor's save name: "%04d%02d%02d_%02d%02d%02d.jpg" of the record
// time in `folder`.
std::filesystem::path EditorJpegName(const std::filesystem::path& folder, const RecordTime& t);
// Runs `op` on the picture; false for an operation that does nothing.
bool ApplyEditOperation(const CImageFilter& filter, BmpImage& image, int op);
// Writes a 24-bit BMP file of `pixels` (rows of 3 x width bytes one after
// the other, each padded in the file) with `header` as given; stops at the
// first row that cannot be written. False when the file is not whole.
bool WriteBmpFile(const std::filesystem::path& path, const std::uint8_t* pixels, int width, int height,
                  const plat::BitmapInfoHeader& header);

// What the editor asks of the player.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  virtual void ShowMainWindow(bool show) = 0;
};

class CImageEditDlg : public plat::Window {
 public:
  explicit CImageEditDlg(EditorHost* host);
  ~CImageEditDlg() override;

  // Creates the window and its buttons from res.ini; false when the window
  // cannot be made.
  bool CreateSkinned(const std::filesystem::path& programFolder, const std::filesystem::path& resIni);
  void SetRecord(bool pal, int windowWidth, int windowHeight, const EditPictureRecord& record);
  void SetBitmapInfo(const plat::BitmapInfoHeader& header);
  void Release();

  // Save and print, as their buttons; true when the file or page was made.
  bool SavePicture();
  bool PrintPicture();

  const std::string& CommandLabel() const { return label_; }
  bool PictureShown() const { return shown_; }
  const std::optional<BmpImage>& Picture() const { return picture_; }
  int PendingOperation() const { return pending_; }
  plat::Rect PictureRect() const { return pictureRect_; }
  plat::Rect TextRect(int index) const { return texts_[std::size_t(index)]; }
  kit::CSkinButton& Button(int index) { return buttons_[std::size_t(index)]; }
  std::filesystem::path LastSaved() const { return lastSaved_; }

  // Where the nine texts go, in the order of [EDIT POS]'s keys.
  enum TextSlot {
    kRecDateTimeTxt,
    kRecDate,
    kRecTime,
    kImgSizeTxt,
    kImgWidth,
    kImgHeight,
    kCommandTxt,
    kCommand,
    kSaveOk
  };

 private:
  void OnButton(int id);
  void LoadPicture();
  void Paint();
  void PaintNow(const plat::Rect& r);
  void DrawInfoTexts(plat::DeviceContext& dc);
  // The window's picture area as drawn: bottom-up 24-bit rows padded to 4
  // bytes, `skipTop` rows left out at the top.
  std::vector<std::uint8_t> GrabPictureArea(int skipTop, int& width, int& height);
  void CloseEditor();

  EditorHost* host_;
  std::filesystem::path folder_, ini_;
  plat::Font font_;
  plat::Bitmap ntsc_, pal_;
  bool isPal_ = false;
  std::array<plat::Rect, 9> texts_{};
  plat::Rect pictureRect_, overlayOrigin_;
  int windowWidth_ = 0, windowHeight_ = 0;
  bool shown_ = false;
  std::array<kit::CSkinButton, 9> buttons_;
  std::unique_ptr<CImageFilter> filter_;  // from the window's making to its release
  std::optional<BmpImage> picture_;
  plat::BitmapInfoHeader header_;
  EditPictureRecord record_;
  std::string label_ = "NONE", dateText_, timeText_;
  int pending_ = kEditNone;
  std::filesystem::path lastSaved_;
};

}  // namespace player
