// Ardeny, the backup player.
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/memory.h"
#include "player/view/ardeny_app.h"

int main(int argc, char** argv) {
  plat::KeepFreedMemory();
  plat::Application app(argc, argv);
  const auto& args = app.Arguments();
  const std::vector<std::string> commandLine(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
  player::CRQZPlayerApp theApp;
  if (!theApp.InitInstance(commandLine)) return 0;
  return app.Run();
}
