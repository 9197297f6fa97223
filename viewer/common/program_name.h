// The viewer's name, as its windows' titles and its boxes show it.
#pragma once

namespace viewer {

constexpr char kProgramTitle[] = "Corvane";

}  // namespace viewer
