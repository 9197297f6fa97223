// The user PTZ page's code table: the printable characters 0x21 to 0x5C in
// 30 rows of two, each code in hexadecimal beside its character. Clicks
// change nothing shown once the table is filled.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/tree_list.h"
#include "platform/ui/image_list.h"

namespace viewer {

class CCharCodeList : public kit::CTreeListCtrl {
 public:
  static constexpr int kImageSize = 16;
  static constexpr int kCodeImage = 5;  // the image of every code row
  static constexpr int kFirstCode = 0x21, kRows = 30;
  static constexpr int kColumnWidth = 50;

  CCharCodeList();
  ~CCharCodeList() override;

  // The base's list, then its images: the small images and the drag images.
  bool Create(plat::Window* parent, const plat::Rect& rect, std::uint32_t style = plat::WS_CHILD | plat::WS_VISIBLE,
              int id = 0, std::string_view text = {}) override;
  void FillCharTable();
  bool IsTableMode() const { return m_bTableMode != 0; }
  const plat::ImageList& SmallImages() const { return m_smallImages; }

  int GetItemImage(kit::CTreeListNode* node) override;
  void OnCellClick(plat::WPARAM flags, int x, int y, plat::LVHITTESTINFO& hit) override;
  void OnItemChanged(const plat::NMLISTVIEW& change, plat::LRESULT* result) override;

 private:
  std::int32_t m_bTableMode = 0;
  plat::ImageList m_smallImages;
};

// The images the table draws (open, closed, leaf, ..., code), one strip of
// 16-pixel squares on the mask colour cyan.
plat::Bitmap CodeTableImageStrip();

}  // namespace viewer
