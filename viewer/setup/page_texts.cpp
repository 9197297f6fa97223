/*
 * Replaces captions in place, so a second call would use the translated text as key; ids without a
 * control are skipped.
 */
#include "viewer/setup/page_texts.h"

#include <string>

#include "kit/lang.h"

namespace viewer {

void SetLanguageTexts(plat::Dialog& page, std::string_view section, std::initializer_list<int> ids) {
  for (int id : ids) {
    if (plat::Window* w = page.Item(id)) {
      const std::string key = w->GetWindowText();
      w->SetWindowText(kit::ReadLangString(section, key, key));
    }
  }
}

}  // namespace viewer
