// Tallyrec: estimates disk space or recording time for a four-channel recorder.
#include "calculator/form1.h"
#include "platform/core/app.h"
#include "platform/core/memory.h"

int main(int argc, char** argv) {
  plat::KeepFreedMemory();
  plat::Application app(argc, argv);
  tallyrec::Form1 form;
  form.OnMessage(plat::WM_DESTROY, [](plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    plat::PostQuitMessage(0);
    return 0;
  });
  if (!form.CreateForm(100, 100, plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_VISIBLE)) return 1;
  return app.Run();
}
