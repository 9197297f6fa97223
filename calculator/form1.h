// The calculator's one window: four channels' resolution, quality and rate,
// a mode, a duration or disk size, and the estimate written into a text box.
#pragma once
#include <array>
#include <string>

#include "calculator/estimate.h"
#include "platform/core/window.h"
#include "platform/ui/controls.h"

namespace tallyrec {

// Control and menu ids.
enum : int {
  IDC_OPTION1 = 1000,  // + index 0..1
  IDC_COMBO1 = 1100,
  IDC_COMBO7 = 1200,  // + channel
  IDC_COMBO8 = 1300,
  IDC_COMBO9 = 1400,
  IDC_COMBO5 = 1500,
  IDC_COMBO6 = 1600,
  IDC_CLEARBTN = 1700,
  IDC_COUNTBTN = 1701,
  IDC_TEXT1 = 1800,
  IDC_LABEL1 = 1900,  // + index 0..9
  IDM_LANGUAGE_ENG = 2001,
  IDM_LANGUAGE_CHT = 2002,
};

class Form1 : public plat::Window {
 public:
  Form1();
  // Creates the window at (x, y) on the screen, laid out and loaded.
  bool CreateForm(int x, int y, std::uint32_t style);

  // Event procedures.
  void Form_Load();
  void Combo1_Click();
  void Combo7_Click(int index);
  void Combo8_Click(int index);
  void Combo9_Click(int index);
  void Option1_Click(int index);
  void Combo5_Click();
  void Combo6_Click();
  void CountBTN_Click();
  void ClearBTN_Click();
  void Language_Eng_Click();
  void Language_CHT_Click();

  // Controls.
  plat::MenuBar menu;
  plat::GroupBox Frame2, Frame1;
  std::array<plat::GroupBox, 2> Frame4;
  std::array<plat::Button, 2> Option1;
  std::array<plat::Static, 10> Label1;
  plat::ComboBox Combo1, Combo5, Combo6;
  std::array<plat::ComboBox, kChannels> Combo7, Combo8, Combo9;
  plat::Edit Text1;
  plat::Button ClearBTN, CountBTN;

  // State.
  bool IsNtsc = true;
  bool IsCapacityMode = false;
  Currency RecordHours;
  Currency HddSizeGB;
  std::array<Currency, kChannels> PictureSizeKB{};
  std::array<Currency, kChannels> FrameRate{};
  std::array<Currency, kChannels> ChannelGB{};

 private:
  void CreateControls(int top);
  void SetCaptions(const char* const* captions);
};

// Window layout: twips at 96 dots per inch.
constexpr int Twips(int t) { return (t + 7) / 15; }

}  // namespace tallyrec
