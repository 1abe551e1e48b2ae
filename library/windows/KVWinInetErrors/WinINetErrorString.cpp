/*
 * Picks an error text by checking the range first, then the one code with its own wording, then a
 * fallback carrying the number.
 */
#include "KVWinInetErrors/WinINetErrorString.h"

#include <string>

namespace KVWinInetErrors {

AnsiString WinINetErrorString(int Code) {
  if (Code < InternetErrorBase || Code > InternetErrorLast) return AnsiString();
  if (Code == 12029) return AnsiString("The attempt to connect to the server failed.");
  return AnsiString(std::string("Add Error To WinINetErrorString:") + std::to_string(Code));
}

}  // namespace KVWinInetErrors
