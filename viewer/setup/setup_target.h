// What the setup dialog edits and calls: the options block of the live view,
// its PTZ table rebuild and its setup request. The live view stands behind
// it in the program; tests stand in for the view.
#pragma once
#include <string>

#include "viewer/settings/options.h"

namespace viewer {

class SetupTarget {
 public:
  virtual ~SetupTarget() = default;
  virtual ViewerOptions& Options() = 0;
  virtual void BuildPtzTable() = 0;
  virtual void RelaySetupRequest() = 0;
  // The PTZ command file path of the live view.
  virtual std::string& PtzFile() = 0;
};

}  // namespace viewer
