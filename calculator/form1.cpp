#include "calculator/form1.h"

#include <string_view>

namespace tallyrec {

namespace {

using plat::Rect;

const char* const CaptionEng[10] = {"Recoding capacity", "Recording time",  "Video system", "Resolution", "Quality",
                                    "Record speed",      "Record duration", "HDD size",     "Clear",      "Calculate"};
const char* const CaptionCht[10] = {"計算錄影容量", "計算錄影時間", "影像系統", "解析度", "畫質",
                                    "速度",         "錄影時間",     "硬碟容量", "清除",   "計算"};
const char* const ResolutionText[4] = {"NTSC-704*240", "NTSC-352*240", "PAL-704*288", "PAL-352*288"};
const char* const QualityText[kQualities] = {"HIGHEST", "HIGH", "NORMAL", "LOW", "LOWEST"};
const char* const SpeedTextNtsc[kRates] = {"   1 FPS", "   2 FPS", "   3 FPS", "   5 FPS", "   6 FPS",
                                           " 7.5 FPS", "  10 FPS", "  15 FPS", "  30 FPS"};
const char* const SpeedTextPal[kRates] = {"   1 FPS", "   2 FPS", " 3.5 FPS", " 4.1 FPS", "   5 FPS",
                                          " 6.2 FPS", " 8.3 FPS", "12.5 FPS", "  25 FPS"};

struct Entry {
  const char* text;
  int value;
};
const Entry kDurations[] = {{"1 Hour", 1},  {"2 Hour", 2},  {"6 Hour", 6},   {"12 Hour", 12}, {"1 Day", 24},
                            {"2 Day", 48},  {"3 Day", 72},  {"4 Day", 96},   {"5 Day", 120},  {"6 Day", 144},
                            {"7 Day", 168}, {"14Day", 336}, {"21Day ", 504}, {"30 Day", 720}};
const Entry kDisks[] = {{"80G", 80},   {"120G", 120}, {"160G", 160}, {"200G", 200}, {"250G", 250},
                        {"300G", 300}, {"400G", 400}, {"500G", 500}, {"750G", 750}};

constexpr const char* kRule = "=============================";

// 新細明體 in points at 96 dots per inch: 9.75 → 13 pixels, 12 → 16, 15.75 → 21;
// controls without a font of their own take the form's, 9 points (12 pixels).
plat::Font Ming(int pixels) { return plat::Font{"新細明體", -pixels}; }

Rect T(int left, int top, int width, int height) {
  return Rect::XYWH(Twips(left), Twips(top), Twips(width), Twips(height));
}

}  // namespace

Form1::Form1() = default;

bool Form1::CreateForm(int x, int y, std::uint32_t style) {
  const int w = Twips(10620), h = Twips(4710);
  if (!Create(nullptr, Rect::XYWH(x, y, w, h), style & ~plat::WS_VISIBLE, 0,
              "MJPEG series DVR record time calculator Ver 0.4"))
    return false;
  int language = menu.AddPopup("LANGUAGE(&L)");
  menu.AppendItem(language, IDM_LANGUAGE_ENG, "ENGLISH(&E)");
  menu.AppendItem(language, IDM_LANGUAGE_CHT, "CHINESE(&C)");
  menu.Attach(this);
  // The menu bar takes the top of the client area, so the form grows by it.
  const int top = menu.Height();
  MoveWindow(Rect::XYWH(x, y, w, h + top));
  menu.MoveWindow(Rect::XYWH(0, 0, w, top));
  CreateControls(top);

  OnCommandRange(IDC_OPTION1, IDC_OPTION1 + 1, [this](int id, unsigned code) {
    if (code == plat::BN_CLICKED) Option1_Click(id - IDC_OPTION1);
  });
  auto onSel = [](auto fn) {
    return [fn](int id, unsigned code) {
      if (code == plat::CBN_SELCHANGE) fn(id);
    };
  };
  OnCommand(IDC_COMBO1, plat::CBN_SELCHANGE, &Form1::Combo1_Click);
  OnCommandRange(IDC_COMBO7, IDC_COMBO7 + kChannels - 1, onSel([this](int id) { Combo7_Click(id - IDC_COMBO7); }));
  OnCommandRange(IDC_COMBO8, IDC_COMBO8 + kChannels - 1, onSel([this](int id) { Combo8_Click(id - IDC_COMBO8); }));
  OnCommandRange(IDC_COMBO9, IDC_COMBO9 + kChannels - 1, onSel([this](int id) { Combo9_Click(id - IDC_COMBO9); }));
  OnCommand(IDC_COMBO5, plat::CBN_SELCHANGE, &Form1::Combo5_Click);
  OnCommand(IDC_COMBO6, plat::CBN_SELCHANGE, &Form1::Combo6_Click);
  OnCommand(IDC_COUNTBTN, plat::BN_CLICKED, &Form1::CountBTN_Click);
  OnCommand(IDC_CLEARBTN, plat::BN_CLICKED, &Form1::ClearBTN_Click);
  OnCommand(IDM_LANGUAGE_ENG, &Form1::Language_Eng_Click);
  OnCommand(IDM_LANGUAGE_CHT, &Form1::Language_CHT_Click);

  Form_Load();
  if (style & plat::WS_VISIBLE) ShowWindow(plat::SW_SHOW);
  return true;
}

void Form1::CreateControls(int top) {
  using namespace plat;
  const std::uint32_t child = WS_CHILD | WS_VISIBLE;
  const Font label = Ming(13), button = Ming(21), text = Ming(16), form = Ming(12);
  auto place = [top](Rect r) { return r.Offset(0, top); };

  Frame2.Create(this, place(T(120, 120, 6255, 615)), child);
  for (int i = 0; i < 2; ++i) {
    Option1[std::size_t(i)].SetFont(form);
    Option1[std::size_t(i)].Create(&Frame2, i == 0 ? T(240, 240, 2655, 255) : T(3240, 240, 2535, 255),
                                   child | BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), IDC_OPTION1 + i,
                                   CaptionEng[i]);
  }

  Frame4[0].Create(this, place(T(120, 720, 6255, 735)), child);
  for (auto& l : Label1) l.SetFont(label);
  Label1[0].Create(&Frame4[0], T(120, 240, 2175, 375), child, IDC_LABEL1 + 0, CaptionEng[2]);
  Combo1.SetFont(form);
  Combo1.Create(&Frame4[0], T(2520, 240, 1575, 300), child | CBS_DROPDOWNLIST | WS_TABSTOP, IDC_COMBO1);
  Combo1.AddString("NTSC");
  Combo1.AddString("PAL");

  Frame4[1].Create(this, place(T(120, 1440, 6255, 2175)), child);
  const int columns[3] = {720, 2640, 4320};
  for (int i = 0; i < 3; ++i)
    Label1[std::size_t(1 + i)].Create(&Frame4[1], T(columns[i], 240, 1455, 375), child, IDC_LABEL1 + 1 + i,
                                      CaptionEng[3 + i]);
  const int rows[kChannels] = {600, 960, 1320, 1680};
  for (int c = 0; c < kChannels; ++c) {
    std::size_t k = std::size_t(c);
    Label1[6 + k].Create(&Frame4[1], T(120, rows[c], 735, 375), child, IDC_LABEL1 + 6 + c,
                         "CH" + std::to_string(c + 1));
    Combo7[k].SetFont(form);
    Combo8[k].SetFont(form);
    Combo9[k].SetFont(form);
    Combo7[k].Create(&Frame4[1], T(720, rows[c], 1575, 300), child | CBS_DROPDOWNLIST | WS_TABSTOP, IDC_COMBO7 + c);
    Combo8[k].Create(&Frame4[1], T(2520, rows[c], 1575, 300), child | CBS_DROPDOWNLIST | WS_TABSTOP, IDC_COMBO8 + c);
    Combo9[k].Create(&Frame4[1], T(4320, rows[c], 1575, 300), child | CBS_DROPDOWNLIST | WS_TABSTOP, IDC_COMBO9 + c);
  }

  Frame1.Create(this, place(T(120, 3600, 6255, 975)), child);
  Label1[4].Create(&Frame1, T(120, 240, 1935, 375), child | WS_DISABLED, IDC_LABEL1 + 4, CaptionEng[6]);
  Combo5.SetFont(form);
  Combo5.Create(&Frame1, T(2520, 240, 1575, 300), child | CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED, IDC_COMBO5);
  for (const Entry& e : kDurations) Combo5.AddString(e.text);
  Label1[5].Create(&Frame1, T(120, 600, 2175, 375), child | WS_DISABLED, IDC_LABEL1 + 5, CaptionEng[7]);
  Combo6.SetFont(form);
  Combo6.Create(&Frame1, T(2520, 600, 1575, 300), child | CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED, IDC_COMBO6);
  for (const Entry& e : kDisks) Combo6.AddString(e.text);

  Text1.SetFont(text);
  // Lines are not wrapped: the stand-in face is wider than the original, and a
  // rule of the result broken in two reads as two rules.
  Text1.Create(this, place(T(6480, 120, 3975, 3495)),
               child | ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL, IDC_TEXT1);
  ClearBTN.SetFont(button);
  ClearBTN.Create(this, place(T(6480, 3720, 1935, 855)), child | BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, IDC_CLEARBTN,
                  CaptionEng[8]);
  CountBTN.SetFont(button);
  CountBTN.Create(this, place(T(8520, 3720, 1935, 855)), child | BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, IDC_COUNTBTN,
                  CaptionEng[9]);
}

void Form1::Form_Load() {
  IsNtsc = true;
  for (int c = 0; c < kChannels; ++c) {
    std::size_t k = std::size_t(c);
    Combo7[k].ResetContent();
    Combo7[k].AddString(ResolutionText[0]);
    Combo7[k].AddString(ResolutionText[1]);
    Combo7[k].SetCurSel(0);
    Combo7_Click(c);
    Combo8[k].ResetContent();
    for (const char* q : QualityText) Combo8[k].AddString(q);
    Combo8[k].SetCurSel(0);
    Combo8_Click(c);
    Combo9[k].ResetContent();
    for (const char* s : SpeedTextNtsc) Combo9[k].AddString(s);
    Combo9[k].SetCurSel(0);
    Combo9_Click(c);
  }
  Combo1.SetCurSel(0);
  Combo1_Click();
}

void Form1::Combo1_Click() {
  int sel = Combo1.GetCurSel();
  if (sel == 0) IsNtsc = true;
  if (sel == 1) IsNtsc = false;
  const int first = IsNtsc ? 0 : 2;
  for (int c = 0; c < kChannels; ++c) {
    std::size_t k = std::size_t(c);
    Combo7[k].ResetContent();
    Combo7[k].AddString(ResolutionText[first]);
    Combo7[k].AddString(ResolutionText[first + 1]);
    Combo7[k].SetCurSel(0);
    Combo7_Click(c);
  }
  for (int c = 0; c < kChannels; ++c) {
    std::size_t k = std::size_t(c);
    Combo9[k].ResetContent();
    for (const char* s : IsNtsc ? SpeedTextNtsc : SpeedTextPal) Combo9[k].AddString(s);
    Combo9[k].SetCurSel(0);
    Combo9_Click(c);
  }
}

void Form1::Combo7_Click(int index) { Combo8_Click(index); }

void Form1::Combo8_Click(int index) {
  if (index < 0 || index >= kChannels) return;
  std::size_t k = std::size_t(index);
  int kb = PictureSizeKBFor(IsNtsc, Combo7[k].GetCurSel(), Combo8[k].GetCurSel());
  if (kb >= 0) PictureSizeKB[k] = Currency::FromInt(kb);
}

void Form1::Combo9_Click(int index) {
  if (index < 0 || index >= kChannels) return;
  std::size_t k = std::size_t(index);
  int sel = Combo9[k].GetCurSel();
  if (sel >= 0 && sel < kRates) FrameRate[k] = FrameRateFor(IsNtsc, sel);
}

void Form1::Option1_Click(int index) {
  const bool capacity = index == 0;
  if (index != 0 && index != 1) return;
  Label1[4].EnableWindow(capacity);
  Combo5.EnableWindow(capacity);
  Label1[5].EnableWindow(!capacity);
  Combo6.EnableWindow(!capacity);
  IsCapacityMode = capacity;
}

void Form1::Combo5_Click() {
  int sel = Combo5.GetCurSel();
  if (sel >= 0 && sel < int(std::size(kDurations))) RecordHours = Currency::FromInt(kDurations[sel].value);
  CountBTN.EnableWindow(true);
  ClearBTN.EnableWindow(true);
}

void Form1::Combo6_Click() {
  int sel = Combo6.GetCurSel();
  if (sel >= 0 && sel < int(std::size(kDisks))) HddSizeGB = Currency::FromInt(kDisks[sel].value);
  CountBTN.EnableWindow(true);
  ClearBTN.EnableWindow(true);
}

void Form1::CountBTN_Click() {
  Text1.SetWindowText("");
  const Currency hours = IsCapacityMode ? RecordHours : Currency::FromInt(1);
  Currency total;
  for (int c = 0; c < kChannels; ++c) {
    std::size_t k = std::size_t(c);
    ChannelGB[k] = ChannelGBFor(PictureSizeKB[k], FrameRate[k], hours);
    Add(total, ChannelGB[k], total);
  }
  const std::string separator = SystemDecimalSeparator();
  std::string text = std::string(kRule) + "\r\n";
  if (IsCapacityMode) {
    text += "RECORD DURATION : " + Combo5.GetWindowText() + "\r\n";
    text += "RECORD CAPACITY : " + FormatCurrency(total, separator) + "GB\r\n";
  } else {
    text += "HDD SIZE : " + Combo6.GetWindowText() + "\r\n";
    text += "RECORD TIME : " + FormatCurrency(RecordTimeFor(HddSizeGB, total), separator) + "Hr  \r\n";
  }
  text += std::string(kRule) + "\r\n";
  Text1.SetWindowText(text);
  ClearBTN.EnableWindow(true);
}

void Form1::ClearBTN_Click() {
  Text1.SetWindowText("");
  ClearBTN.EnableWindow(false);
}

void Form1::SetCaptions(const char* const* captions) {
  Option1[0].SetWindowText(captions[0]);
  Option1[1].SetWindowText(captions[1]);
  for (std::size_t i = 0; i < 6; ++i) Label1[i].SetWindowText(captions[2 + i]);
  ClearBTN.SetWindowText(captions[8]);
  CountBTN.SetWindowText(captions[9]);
}

void Form1::Language_Eng_Click() { SetCaptions(CaptionEng); }
void Form1::Language_CHT_Click() { SetCaptions(CaptionCht); }

}  // namespace tallyrec
