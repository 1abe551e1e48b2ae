#include "Textloom/ColonNumber.h"

#include <string_view>

#include "Platform/PlatformText.h"

namespace Textloom {

int CutColonNumber(AnsiString& Text) {
  const std::string_view View = Text.View();
  const std::size_t Colon = View.find(':');
  if (Colon == std::string_view::npos) return 0;
  // 99 characters: far more than any number needs, and a bound on what is read.
  const AnsiString Number(View.substr(Colon + 1, 99));
  Text = AnsiString(View.substr(0, Colon));
  return Platform::StrToIntDef(Number.ASString(), 0);
}

}  // namespace Textloom
