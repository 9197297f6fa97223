#include "viewer/playback/print_layout.h"

#include "platform/gfx/print_document.h"
#include "viewer/common/format_text.h"
#include "viewer/playback/capture_rules.h"

namespace viewer {

namespace {

constexpr int kUnitsPerInch = 84;
constexpr int kLeftMargin = 50;  // x0 = X + 50
const std::string kRule(89, '_');

}  // namespace

int PrintUnits(int k, int dpiY) { return plat::MulDiv(k, dpiY, kUnitsPerInch); }

int PrintFontHeight(int dpiY) { return -PrintUnits(10, dpiY); }

PrintPage LayoutPrintPage(const PrintMetrics& m, const PrintTexts& t) {
  const auto u = [&m](int k) { return PrintUnits(k, m.dpiY); };
  PrintPage page;
  const int X = m.dpiX, Y = m.dpiY;
  page.pictureX = X;
  page.pictureY = Y + u(120);
  // Two and a half inches come off the width: 4800 pixels at 600 dpi leave 3300, and the 4:3
  // height is 2475.
  page.pictureW = m.pageWidth - 2 * X - X / 2;
  page.pictureH = page.pictureW * 3 / 4;
  const int x0 = X + kLeftMargin, xc = x0 + m.cx;
  const int y0 = Y, y1 = y0 + u(1) + m.cy, y2 = y1 + u(10) + m.cy, y3 = y2 + u(4) + m.cy;
  const int y4 = Y + u(120) + page.pictureH, y5 = y4 + u(200) + m.cy, y6 = y5 + u(6) + m.cy;
  page.texts = {
      {x0, y0, t.heading},
      {x0, y1, kRule},
      {xc + u(195), y2, t.playDateTime},
      {xc + u(95), y3, FormatDateTime(t.recordStart)},
      {xc + u(230), y3, "~"},
      {xc + u(280), y3, FormatDateTime(t.recordEnd)},
      {x0, y4, "640 * 480 PIXEL"},
      {xc + u(385), y4, FormatDateTime(t.requestTime)},
      {x0, y5, kRule},
      {x0, y6, FormatDateTime(t.now)},
      {xc + u(410), y6, FormatText("%03d * %03d PIXEL", 640, 480)},
  };
  return page;
}

}  // namespace viewer
