/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and detects the encoding of a file's
 * bytes. NextCodePoint() is the one UTF-8 decoder: conversion, validation, counting and cutting
 * step through the text with it, so they agree on where characters end and how malformed bytes
 * count. AppendUtf8() is its counterpart for output. DecodeText() and EncodeText() sit on top and
 * choose a conversion by encoding. Bad input never stops a conversion; it is replaced by a
 * substitute character.
 */
#include "platform/core/text.h"

namespace plat {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 0x80..0x9F. The five bytes Windows leaves undefined map to the
// C1 control of the same number, as Windows' own conversion does, so every
// byte survives a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Decodes one code point at s[i], advancing i. Malformed input (bad lead,
// bad or missing continuation, overlong form, surrogate, > U+10FFFF) yields
// U+FFFD and consumes one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i, bool* ok = nullptr) {
  // The caller must make sure that i is below s.size().
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (ok) *ok = true;
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0, min = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 only values past U+10FFFF.
  // These, like stray continuation bytes, leave len at 0 and count as malformed.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    // min is the smallest value that needs this length. E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  }
  if (len != 0 && s.size() - i >= std::size_t(len)) {
    bool good = true;
    for (int k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) {
        good = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (b & 0x3F);
    }
    if (good && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      i += len;
      return cp;
    }
  }
  if (ok) *ok = false;
  // Skipping just one byte keeps good text after a bad lead: E2 41 gives U+FFFD and then "A".
  ++i;
  return kReplacement;
}

// Does not check cp, so callers must not pass surrogates or values above U+10FFFF. For U+20AC the
// three-byte branch writes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

char AnsiByte(char32_t cp, char missing) {
  // These ranges have the same number in Windows-1252 and Unicode. Other characters are searched
  // for in the table, where U+20AC is at index 0 and so becomes byte 0x80.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
  for (int k = 0; k < 32; ++k) {
    if (kCp1252High[k] == cp) return char(0x80 + k);
  }
  return missing;
}

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Low byte first. The casts keep bytes from 0x80 up from being sign-extended into the other
    // half.
    units += char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::string out = Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);  // a half unit at the end
  return out;
}

// Valid UTF-8 stays as it is; otherwise each malformed byte becomes U+FFFD.
std::string SanitizeUtf8(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) AppendUtf8(out, NextCodePoint(s, i));
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input, as no UTF-8 sequence gives more UTF-16 units than it has bytes.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t cp = NextCodePoint(s, i);
    if (cp >= 0x10000) {
      // The 20 bits left after subtracting 0x10000 are split in two tens: U+1F600 leaves 0xF600,
      // which gives D83D and DE00.
      out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Only this unit is replaced; the one after it is examined on its own in the next pass.
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    bool ok = true;
    // The flag is needed because U+FFFD may also be properly encoded in the text, so the returned
    // value alone can't show an error.
    NextCodePoint(bytes, i, &ok);
    if (!ok) return false;
  }
  return true;
}

std::string Utf8ToAnsi(std::string_view s, char missing) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out += s[i++];
      continue;
    }
    bool ok = true;
    const char32_t cp = NextCodePoint(s, i, &ok);
    out += ok ? AnsiByte(cp, missing) : missing;
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (std::size_t i = 0; i < ansi.size();) {
    // Runs of ASCII, most of every file, are the same in UTF-8.
    std::size_t end = i;
    while (end < ansi.size() && static_cast<unsigned char>(ansi[end]) < 0x80) ++end;
    out.append(ansi, i, end - i);
    if (end == ansi.size()) break;
    const auto b = static_cast<unsigned char>(ansi[end]);
    AppendUtf8(out, b <= 0x9F ? char32_t(kCp1252High[b - 0x80]) : char32_t(b));
    i = end + 1;
  }
  return out;
}

std::size_t Utf16Length(std::string_view s) {
  std::size_t n = 0;
  // A malformed byte counts as one unit, matching the U+FFFD that Utf8ToUtf16() makes of it.
  for (std::size_t i = 0; i < s.size();) n += NextCodePoint(s, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::string CutToUtf16Units(std::string_view s, std::size_t n) {
  std::size_t units = 0, i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    const std::size_t w = NextCodePoint(s, next) >= 0x10000 ? 2 : 1;
    // A character that doesn't fit whole ends the text: "a" followed by U+1F600, cut to 2 units,
    // leaves "a", as 1 + 2 exceeds 2.
    if (units + w > n) break;
    units += w;
    i = next;
  }
  // The cut is made in the original bytes, so malformed ones before it are kept as they are.
  return std::string(s.substr(0, i));
}

std::string DecodeText(std::string_view bytes, TextEncoding* found) {
  TextEncoding enc;
  std::string out;
  // The marks are tested before the content, and they are not part of the decoded text.
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    enc = TextEncoding::Utf16Le;
    out = Utf16LeBytesToUtf8(bytes.substr(2));
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    enc = TextEncoding::Utf8;
    out = SanitizeUtf8(bytes.substr(3));
  } else if (IsValidUtf8(bytes)) {
    // Pure ASCII and empty input end up here too and are reported as UTF-8.
    enc = TextEncoding::Utf8;
    out = std::string(bytes);
  } else {
    enc = TextEncoding::Ansi;
    out = AnsiToUtf8(bytes);
  }
  if (found) *found = enc;
  return out;
}

std::string EncodeText(std::string_view utf8, TextEncoding enc) {
  switch (enc) {
    case TextEncoding::Ansi: return Utf8ToAnsi(utf8);
    case TextEncoding::Utf16Le: {
      const std::u16string units = Utf8ToUtf16(utf8);
      std::string out = "\xFF\xFE";
      out.reserve(2 + units.size() * 2);
      for (char16_t u : units) {
        out += char(u & 0xFF);
        out += char(u >> 8);
      }
      return out;
    }
    case TextEncoding::Utf8: break;
  }
  // UTF-8 is written without a leading mark.
  return SanitizeUtf8(utf8);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Folding case never changes the length, so different sizes can't match. Bytes outside A to Z
  // must be identical, whatever the locale.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace plat
