// The calculator's arithmetic: the currency type (a 64-bit count of
// ten-thousandths), the picture-size and rate tables and the two estimates.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallyrec {

struct Currency {
  std::int64_t raw = 0;  // value × 10000
  static constexpr Currency FromRaw(std::int64_t r) { return Currency{r}; }
  static constexpr Currency FromInt(std::int64_t n) { return Currency{n * 10000}; }
  friend constexpr bool operator==(Currency, Currency) = default;
};

constexpr std::int64_t kCurrencyScale = 10000;

// Rounds to four decimal places, ties to even. False (and `out` untouched)
// for a value the type cannot hold.
bool CurrencyFromDouble(double d, Currency& out);
double ToDouble(Currency c);
// Exact product rounded to four decimal places, ties to even; false on overflow.
bool Multiply(Currency a, Currency b, Currency& out);
bool Add(Currency a, Currency b, Currency& out);
// The shortest decimal text of the four-decimal value: no trailing zeros, no
// grouping ("9.558", "0", "-0.5" with the separator ".").
std::string FormatCurrency(Currency c, std::string_view separator = ".");
// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC or
// LANG), "." when that locale is not available.
std::string SystemDecimalSeparator();

constexpr int kChannels = 4;
constexpr int kQualities = 5;
constexpr int kRates = 9;

// Picture size in kilobytes by video system, resolution position (0: full,
// 1: half width) and quality position; -1 for positions off the table.
int PictureSizeKBFor(bool ntsc, int resolution, int quality);
// Frames per second of rate position 0 to 8; zero off the table.
Currency FrameRateFor(bool ntsc, int position);

// Gigabytes one channel records in `hours`: s = size × rate × 60 × 60 in the
// currency type, then h × (s / 1024) / 1024 in double, back to currency.
Currency ChannelGBFor(Currency pictureSizeKB, Currency frameRate, Currency hours);
// Hours a disk of `hddGB` holds at `totalGBPerHour`; zero when the total is
// zero (a disk that nothing fills has no finite time).
Currency RecordTimeFor(Currency hddGB, Currency totalGBPerHour);

}  // namespace tallyrec
