#include "viewer/setup/ddns_page.h"

namespace viewer {

Cddnsdlg::Cddnsdlg() : plat::Dialog(plat::DialogTemplate{"DDNS", "MS Sans Serif", 9, 234, 173, {}}) {}

}  // namespace viewer
