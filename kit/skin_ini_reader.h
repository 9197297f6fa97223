// Reader of a skin file: bitmap names and rectangles by section and key.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "platform/gfx/bitmap.h"

namespace plat {
class Window;
}

namespace kit {

// A file name as a skin written on Windows gives it: "\" separates folders,
// and when the exact file is missing, the one file of its folder whose name
// matches without regard to case is taken. A relative name is looked for in
// the program folder first, then in the current folder.
std::filesystem::path ResolveSkinPath(std::string_view name);
// The file a message names for a skin name: where it was looked for first.
std::string ShownSkinPath(std::string_view name);

// "<x><y><w><h>" to left, top, right, bottom; the value is cut to 259
// characters first, missing or non-numeric numbers read 0.
plat::Rect ParseSkinRect(std::string_view value);

class CSkinIniReader {
 public:
  CSkinIniReader() = default;
  ~CSkinIniReader();
  CSkinIniReader(const CSkinIniReader&) = delete;
  CSkinIniReader& operator=(const CSkinIniReader&) = delete;

  // Remembers the path and tests once that the file can be read; shows
  // "Can't open file for reading :\n" with the path and the reason when it
  // cannot.
  void Open(const std::filesystem::path& path);
  bool IsOpen() const { return m_bOpen != 0; }
  const std::filesystem::path& Path() const { return m_path; }

  // 1 with the value (default "EMPTY", at most 259 characters) in `buffer`;
  // 0 with `buffer` untouched while the reader is not open.
  int ReadString(std::string_view section, std::string_view key, std::string& buffer) const;
  // Reads from the remembered path whether open or not; missing gives zeros.
  plat::Rect ReadRect(std::string_view section, std::string_view key) const;

  // Loads a .bmp at its own size into `bitmap`: 1, or 0 with `bitmap`
  // unchanged. The 3-D grey mapping to system colours has nothing to map to
  // here, so the file's colours are kept.
  static int LoadBitmapFile(plat::Bitmap& bitmap, std::string_view path);
  // As LoadBitmapFile, for a bitmap this skin names: a name other than
  // "EMPTY" that does not load is noted for ReportMissingBitmaps.
  int LoadSkinBitmap(plat::Bitmap& bitmap, std::string_view name) const;
  void NoteMissingBitmap(std::string_view name) const;
  // One message naming every bitmap noted since the last report and the
  // skin file that names them; each name is reported once per reader.
  void ReportMissingBitmaps(plat::Window* owner) const;
  const std::vector<std::string>& MissingBitmaps() const { return m_missing; }

 private:
  std::int32_t m_bOpen = 0;
  std::filesystem::path m_path;
  mutable std::vector<std::string> m_missing, m_reported;
};

}  // namespace kit
