// The printed page of the playback window laid out in the printer's own
// units: where the picture and each text go.
#pragma once
#include <string>
#include <vector>

#include "viewer/link/play_time.h"

namespace viewer {

// What the page is laid out from: pixels per inch across (X) and down (Y),
// the page's physical width (P), and the extent of "A" in the page font.
struct PrintMetrics {
  int dpiX = 0, dpiY = 0, pageWidth = 0;
  int cx = 0, cy = 0;
};

// k units of a 84th of an inch down, rounded as the platform's multiply-divide.
int PrintUnits(int k, int dpiY);
// The page font's height: -u(10).
int PrintFontHeight(int dpiY);

struct PrintText {
  int x = 0, y = 0;
  std::string text;
};
struct PrintPage {
  int pictureX = 0, pictureY = 0, pictureW = 0, pictureH = 0;
  std::vector<PrintText> texts;  // in drawing order
};

// The texts it needs: the heading and "PLAY DATE/TIME" in the language of
// the page, the record's start and end, the request time and the print time.
struct PrintTexts {
  std::string heading = "Corvane", playDateTime = "PLAY DATE/TIME";
  FrameDateTime recordStart, recordEnd, requestTime, now;
};

PrintPage LayoutPrintPage(const PrintMetrics& m, const PrintTexts& t);

}  // namespace viewer
