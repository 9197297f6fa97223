// Runs the setup dialog on the live view: the program hands this to the view
// (SetSetupRunner), which cannot reach the setup library itself.
#pragma once

namespace viewer {

class CCorvaneView;

// IDOK after a successful OK, IDCANCEL otherwise.
int RunSetupDialogOn(CCorvaneView& view);

}  // namespace viewer
