// Draws the default skin bitmaps of the programs at build time.
//   skin_generator <res.ini> <output folder>
// Every bitmap the skin file names is written below the output folder at the
// size of the rectangle that places it, together with the logos, so the INI
// file stays the single source of the layout. A file with [MAIN] NTSKIN is
// the player's, any other the viewer's.
#include <cstdio>
#include <cstdlib>

#include "platform/core/app.h"
#include "platform/core/profile.h"
#include "skins/generator/art.h"

using namespace skinart;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: skin_generator <res.ini> <output folder>\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  plat::Application app(argc, argv);
  const fs::path ini = argv[1];
  const fs::path out = argv[2];
  if (!fs::exists(ini)) {
    std::fprintf(stderr, "skin_generator: %s not found\n", ini.c_str());
    return 1;
  }
  std::set<fs::path> written;
  const bool player = plat::GetProfileString(ini, "MAIN", "NTSKIN", "EMPTY") != "EMPTY";
  bool ok = player ? GeneratePlayerSkin(ini, out, written) : GenerateViewerSkin(ini, out, written);
  ok &= SavePlainFaces(ini, out, written);
  return ok ? 0 : 1;
}
