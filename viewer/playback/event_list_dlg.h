// The event list: a modal dialog of the DVR's alarm, video-loss and motion
// events read from the event-log file, one row per event. A double-click on
// a row plays the recording forward from that event's time.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "viewer/playback/event_log.h"

namespace viewer {

class CPlaybackDlg;

constexpr int IDD_EVENT_LIST = 179;
constexpr int IDC_EVENT_LIST = 1064;
constexpr int IDC_EVENT_DELETE_LOG = 1065;

// Template 179.
plat::DialogTemplate EventListTemplate();

class CEventListDlg : public plat::Dialog {
 public:
  CEventListDlg();
  ~CEventListDlg() override;

  // Runs the list for `owner` (none: a list of its own); `load` fills it at
  // once from the file an earlier request left.
  virtual int RunModal(CPlaybackDlg* owner, bool load);
  bool OnInitDialog() override;
  // Fills the list from the file, from an empty list.
  void LoadEventFile();

  plat::ListView* List() const { return ItemAs<plat::ListView>(IDC_EVENT_LIST); }
  // The EventTimeStamp of a row (its item data); 0 past the rows.
  std::uint32_t ItemStamp(int row) const;

  int m_bLoadAtStart = 0;
  CPlaybackDlg* m_pOwner = nullptr;
  std::array<std::string, kEventNameCount> m_szEventName;
  // The event-log file; the owner's link writes it there.
  std::filesystem::path m_eventLogPath;

 private:
  void SetupColumns();
  void AddRecord(const EventRow& row);
  void OnDblClk(int row);
  void OnDestroy();
  void OnDeleteLog();

  std::vector<std::uint32_t> m_itemData;
};

}  // namespace viewer
