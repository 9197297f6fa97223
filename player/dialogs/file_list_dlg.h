// The "FILE LIST" window: the file names of the open backup's parts in
// playing order, the part being played selected. A double click on a name
// sends the view WM_OPEN_PART (that part, play) and disables the list until
// the view enables it again, so that no second request comes meanwhile.
#pragma once
#include <span>

#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "player/engine/backup_files.h"
#include "player/engine/engine_view.h"

namespace player {

constexpr int IDD_FILE_LIST = 142;
constexpr int IDC_FILE_LIST = 1076;

plat::DialogTemplate FileListTemplate();

class CFileListDlg : public plat::Dialog {
 public:
  CFileListDlg();
  ~CFileListDlg() override;

  // The view creates the window, hidden and empty, and names itself.
  bool Create(plat::Window* view);
  void SetView(plat::Window* view) { m_pView = view; }
  // Replaces the names by those of `parts`, in their order.
  void FillList(std::span<const PartEntry> parts);
  // Focuses the list and selects part `index`.
  void SelectItem(int index);
  void EnableList(bool enable);
  plat::ListView* List() const { return ItemAs<plat::ListView>(IDC_FILE_LIST); }

  bool OnInitDialog() override;
  void OnOK() override {}
  // Closing the window hides it: the view shows it again for the next backup.
  void OnCancel() override { ShowWindow(plat::SW_HIDE); }

 private:
  void OnDoubleClick(int item);

  plat::Window* m_pView = nullptr;
};

}  // namespace player
