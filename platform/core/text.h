// Text encodings. Program text is UTF-8 std::string; UTF-16 appears where a
// Windows length rule counts UTF-16 units; "ANSI" is Windows-1252.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

std::u16string Utf8ToUtf16(std::string_view s);  // invalid bytes become U+FFFD
std::string Utf16ToUtf8(std::u16string_view s);  // unpaired surrogates become U+FFFD
bool IsValidUtf8(std::string_view bytes);

// Windows-1252. A character without a form becomes `missing` ('#').
std::string Utf8ToAnsi(std::string_view s, char missing = '#');
std::string AnsiToUtf8(std::string_view ansi);

// Number of UTF-16 units of a UTF-8 text, and the text cut to at most n units
// (never splitting a surrogate pair).
std::size_t Utf16Length(std::string_view s);
std::string CutToUtf16Units(std::string_view s, std::size_t n);

enum class TextEncoding { Ansi, Utf8, Utf16Le };

// Decodes the bytes of a text file: FF FE starts UTF-16LE, EF BB BF or valid
// UTF-8 is UTF-8, anything else Windows-1252. Reports what it found.
std::string DecodeText(std::string_view bytes, TextEncoding* found = nullptr);
// Encodes UTF-8 text for a file of the given encoding (UTF-16LE with FF FE).
std::string EncodeText(std::string_view utf8, TextEncoding enc);

// ASCII case-insensitive comparison, as profile section and key names need.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace plat
