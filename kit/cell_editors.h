// In-place cell editors of a list: a one-line text box and a drop-down list
// of fixed choices. The list creates one over a cell; it takes the focus,
// and when it loses the focus it tells the list's parent the result with
// LVN_ENDLABELEDITW (which the list receives back) and goes away. Both
// delete their own objects once their windows are destroyed: the creator
// allocates them with new and never frees them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/keyed_controls.h"
#include "platform/ui/list_view.h"

namespace kit {

class CCellTextEdit : public plat::KeyedEdit {
 public:
  CCellTextEdit(int row, int column, std::string initialText);
  bool IsCancelled() const { return m_bCancelled != 0; }

 private:
  ~CCellTextEdit() override;
  void OnChar(plat::WPARAM ch, plat::LPARAM l);
  void Widen();
  void SendEndEdit();

  std::int32_t m_nRow;
  std::int32_t m_nColumn;
  std::string m_strInitial;
  std::int32_t m_bCancelled = 0;
};

class CCellDropList : public plat::KeyedComboBox {
 public:
  CCellDropList(int row, int column, std::vector<std::string> choices);
  bool IsCancelled() const { return m_bCancelled != 0; }

 protected:
  void OnCloseUp() override;

 private:
  ~CCellDropList() override;
  void OnKillFocus(int sel);

  std::int32_t m_nRow;
  std::int32_t m_nColumn;
  std::vector<std::string> m_choices;
  std::int32_t m_bCancelled = 0;
};

}  // namespace kit
