/*
 * Finds a switch by plain text search, so the first "/key:" anywhere in the line decides, even
 * inside another word. The value then runs to the next blank, and quotes do not extend it.
 */
#include "Textloom/CommandLineSwitches.h"

#include <string>
#include <string_view>

namespace Textloom {

AnsiString RecoverCommandLineValuePair(AnsiChar Key, const AnsiString& CommandLine) {
  const std::string Switch{'/', static_cast<char>(Key.FData), ':'};
  const std::string_view Text = CommandLine.View();
  const std::size_t At = Text.find(Switch);
  if (At == std::string_view::npos) return AnsiString();
  const std::size_t Start = At + Switch.size();
  std::size_t End = Text.find(' ', Start);
  if (End == std::string_view::npos) End = Text.size();
  if (End - Start > static_cast<std::size_t>(MaxCommandLineValueLength)) return AnsiString();
  return AnsiString(Text.substr(Start, End - Start));
}

}  // namespace Textloom
