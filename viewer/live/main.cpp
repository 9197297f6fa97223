// Corvane, the DVR viewer.
#include "platform/core/app.h"
#include "viewer/live/corvane_app.h"

// A failed start skips the message loop, but ExitInstance still runs and supplies the exit code.
int main(int argc, char** argv) {
  plat::Application app(argc, argv);
  CCorvaneApp theApp;
  if (!theApp.InitInstance()) return theApp.ExitInstance();
  const int code = app.Run();
  theApp.ExitInstance();
  return code;
}
