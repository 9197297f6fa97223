// The pages' captions come from the language file, each keyed (and
// defaulted) by the template's own text.
#pragma once
#include <initializer_list>
#include <string_view>

#include "platform/ui/dialog.h"

namespace viewer {

void SetLanguageTexts(plat::Dialog& page, std::string_view section, std::initializer_list<int> ids);

}  // namespace viewer
