// The 24-hour time line of the playback window: a track bitmap and a thumb
// drawn with a colour key, dragged over a fixed travel of 578 pixels. Every
// drag step is sent to the parent as WM_HSCROLL (SB_THUMBTRACK, thumb x).
// With the keyboard focus it takes a slider's keys: the arrows move it by
// one, Page Up and Page Down by a fifth of its range, Home and End to its
// ends, each step told as WM_HSCROLL with its scroll code and the key's
// release as SB_ENDSCROLL.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "kit/transparent_bitmap.h"
#include "platform/core/window.h"
#include "platform/ui/cursor.h"

namespace kit {

class CTimeSlider : public plat::Window {
 public:
  static constexpr int kThumbTravel = 578;  // thumb x runs 0 .. 578
  static constexpr int kThumbGrip = 7;      // pointer to thumb left edge

  CTimeSlider();
  ~CTimeSlider() override;

  // Track and thumb bitmaps and a system cursor (plat::IDC_ARROW, ...).
  // 1, or 0 after a message ("ERR_MSG" "MSG_029" for the track, "MSG_030"
  // for the thumb; the thumb is not tried after a failed track).
  int LoadImages(std::string_view trackPath, std::string_view thumbPath, std::uintptr_t cursorId);
  // Range, then the position at the minimum; the thumb stays where it is.
  void SetRangeAndHome(int minimum, int maximum, bool redraw);
  // Position and the thumb that shows it.
  void SetPosition(int position);

  // The control's own range and position.
  void SetRange(int minimum, int maximum, bool redraw = false);
  int GetRangeMin() const { return m_nMin; }
  int GetRangeMax() const { return m_nMax; }
  int GetPos() const { return m_nPos; }
  void SetPos(int position, bool redraw = true);

  int GetThumbX() const { return m_nThumbX; }
  bool IsDragging() const { return m_bDragging != 0; }

  // The one scale between thumb x and position, both ways.
  int PositionFromThumb(int thumbX) const;
  int ThumbFromPosition(int position) const;

 private:
  void DragStep(int mouseX, bool release);
  static bool IsMoveKey(unsigned vk);
  int PageSize() const;
  // True when the key is one of the slider's own.
  bool KeyStep(unsigned vk);

  std::unique_ptr<CTransparentBitmap> m_pTrack;
  std::unique_ptr<CTransparentBitmap> m_pThumb;
  std::int32_t m_bDragging = 0;
  plat::CursorHandle m_hCursor = 0;
  std::int32_t m_nThumbX = 0;
  int m_nMin = 0, m_nMax = 100, m_nPos = 0;
};

}  // namespace kit
