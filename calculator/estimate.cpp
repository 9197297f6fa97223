/*
 * Does fixed-point arithmetic in ten-thousandths and uses it to estimate recording size and time.
 * Conversion and multiplication work on unsigned 128-bit magnitudes, round half to even and pass
 * through one range check that restores the sign. The functions returning bool leave their output
 * untouched on failure, while the estimates turn such a failure into a default Currency. Picture
 * sizes and frame rates come from tables, and the final divisions are done in double before being
 * rounded back.
 */
#include "calculator/estimate.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tallyrec {

namespace {

using u128 = unsigned __int128;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// q = n / d rounded half to even (n >= 0, d > 0).
u128 DivideHalfEven(u128 n, u128 d) {
  // 25 / 10 leaves an exact half and stays at the even 2, while 35 / 10 goes up from 3 to 4.
  u128 q = n / d, r = n % d;
  u128 twice = r * 2;
  if (twice > d || (twice == d && (q & 1))) ++q;
  return q;
}

// The limit is the same for both signs, so negating cannot overflow and the lowest 64-bit value is
// never produced.
bool FromMagnitude(bool negative, u128 magnitude, Currency& out) {
  if (magnitude > u128(kMax)) return false;
  std::int64_t v = std::int64_t(magnitude);
  out.raw = negative ? -v : v;
  return true;
}

}  // namespace

bool CurrencyFromDouble(double d, Currency& out) {
  if (!std::isfinite(d)) return false;
  if (d == 0) {
    out.raw = 0;
    return true;
  }
  // Exactly: d = mantissa × 2^exp with a 53-bit integer mantissa, so the
  // rounding sees the double's true value, not a rounded product.
  int e = 0;
  // frexp gives a magnitude in [0.5, 1), so scaling by 2^53 yields an exact integer. For 0.5, mant
  // is 2^52 and exp is -53, and 2^52 × 10000 / 2^53 gives raw 5000.
  double m = std::frexp(d, &e);
  std::int64_t mant = std::int64_t(std::ldexp(m, 53));
  int exp = e - 53;
  bool negative = mant < 0;
  u128 a = u128(negative ? -mant : mant) * u128(kCurrencyScale);  // < 2^67
  if (exp >= 0) {
    // 67 bits shifted by at most 60 still fit in 128; anything larger is far beyond the 64-bit
    // range anyway.
    if (exp > 60) return false;
    return FromMagnitude(negative, a << exp, out);
  }
  int shift = -exp;
  if (shift > 100) return FromMagnitude(negative, 0, out);  // below half a ten-thousandth
  return FromMagnitude(negative, DivideHalfEven(a, u128(1) << shift), out);
}

double ToDouble(Currency c) { return double(c.raw) / double(kCurrencyScale); }

// Both raws carry the scale, so the product is divided by it once: 1.5 × 2.5 is 15000 × 25000 /
// 10000 = 37500, or 3.75. Operands are taken by value, so out may be one of them.
bool Multiply(Currency a, Currency b, Currency& out) {
  bool negative = (a.raw < 0) != (b.raw < 0);
  // Widened before negating, because the lowest 64-bit value has no positive counterpart in 64
  // bits.
  u128 ma = u128(a.raw < 0 ? -__int128(a.raw) : __int128(a.raw));
  u128 mb = u128(b.raw < 0 ? -__int128(b.raw) : __int128(b.raw));
  return FromMagnitude(negative && a.raw && b.raw, DivideHalfEven(ma * mb, kCurrencyScale), out);
}

bool Add(Currency a, Currency b, Currency& out) {
  std::int64_t r;
  if (__builtin_add_overflow(a.raw, b.raw, &r)) return false;
  out.raw = r;
  return true;
}

// The sign is written separately, or -0.5 would lose it with its whole part of 0.
std::string FormatCurrency(Currency c, std::string_view separator) {
  bool negative = c.raw < 0;
  u128 m = u128(negative ? -__int128(c.raw) : __int128(c.raw));
  std::uint64_t whole = std::uint64_t(m / kCurrencyScale);
  unsigned frac = unsigned(m % kCurrencyScale);
  std::string s = negative ? "-" : "";
  s += std::to_string(whole);
  if (frac) {
    // Adding the scale keeps leading zeros: 500 becomes "10500", then "0500", and trimming leaves
    // "05".
    std::string f = std::to_string(frac + kCurrencyScale).substr(1);  // four digits
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += separator;
    s += f;
  }
  return s;
}

std::string SystemDecimalSeparator() {
  // Asked of the environment, not of the process's locale, which the
  // program's own start-up may have left at "C".
  locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
  if (!numeric) return ".";
  // Copied into a string before freelocale, as the returned pointer may not outlive the locale.
  std::string separator = nl_langinfo_l(RADIXCHAR, numeric);
  freelocale(numeric);
  return separator.empty() ? "." : separator;
}

// Returns -1 when either index is out of range, so callers must check before using the size.
int PictureSizeKBFor(bool ntsc, int resolution, int quality) {
  static constexpr int kNtsc[2][kQualities] = {{29, 26, 23, 22, 20}, {18, 16, 13, 12, 11}};
  static constexpr int kPal[2][kQualities] = {{32, 28, 23, 22, 21}, {19, 17, 14, 13, 12}};
  if (resolution < 0 || resolution > 1 || quality < 0 || quality >= kQualities) return -1;
  return ntsc ? kNtsc[resolution][quality] : kPal[resolution][quality];
}

Currency FrameRateFor(bool ntsc, int position) {
  // In ten-thousandths, so that 7.5 or 4.1 is held exactly.
  static constexpr std::int64_t kNtsc[kRates] = {10000, 20000, 30000, 50000, 60000, 75000, 100000, 150000, 300000};
  static constexpr std::int64_t kPal[kRates] = {10000, 20000, 35000, 41000, 50000, 62000, 83000, 125000, 250000};
  if (position < 0 || position >= kRates) return {};
  // The entries are already raw values: 75000 is 7.5. An out-of-range position gives a default
  // Currency.
  return Currency::FromRaw(ntsc ? kNtsc[position] : kPal[position]);
}

// KB per picture × pictures per second × 3600 gives KB per hour, then hours and two divisions by
// 1024 give GB. 29 KB at 30 a second for one hour is 3,132,000 KB, or 2.9869 GB.
Currency ChannelGBFor(Currency pictureSizeKB, Currency frameRate, Currency hours) {
  Currency s;
  const Currency sixty = Currency::FromInt(60);
  if (!Multiply(pictureSizeKB, frameRate, s) || !Multiply(s, sixty, s) || !Multiply(s, sixty, s)) return {};
  double g = ToDouble(hours) * (ToDouble(s) / 1024) / 1024;
  Currency out;
  if (!CurrencyFromDouble(g, out)) return {};
  return out;
}

Currency RecordTimeFor(Currency hddGB, Currency totalGBPerHour) {
  // Caught before the division; otherwise 500 GB at 2.5 GB per hour gives 200 hours.
  if (totalGBPerHour.raw == 0) return {};
  Currency out;
  if (!CurrencyFromDouble(ToDouble(hddGB) / ToDouble(totalGBPerHour), out)) return {};
  return out;
}

}  // namespace tallyrec
