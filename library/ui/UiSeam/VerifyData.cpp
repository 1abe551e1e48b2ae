/*
 * Trims the entry, holds it to its limits and then lets its type accept, rewrite or reject it,
 * with ErrorMsg alone deciding the result.
 */
#include "UiSeam/VerifyData.h"

#include "Platform/Exception.h"
#include "Platform/StrToFloat.h"
#include "Textloom/MoneyAmounts.h"

namespace UiSeam {

bool VerifyData(UnicodeString& Text, TDataDlgVerifyTypes Type, int MinLength, int MaxLength,
                UnicodeString& ErrorMsg) {
  Text = Platform::Trim(Text);
  ErrorMsg.clear();
  // Counts the trimmed text before any rewriting: "1234.5" counts as 6 although it ends as
  // "$1,234.50".
  const auto Length = static_cast<std::int64_t>(Text.size());
  if (MinLength > 0 && Length < MinLength)
    ErrorMsg = u"Entry must be at least " + Platform::IntToStr(MinLength) + u" long";
  if (MaxLength > 0 && Length > MaxLength)
    ErrorMsg = u"Entry must be no more than " + Platform::IntToStr(MaxLength) + u" long";
  // Runs after a failed length check too, so the type's message wins and a rejected text can still
  // change case.
  switch (Type) {
    case dtInteger:
      try {
        // Only the exception matters; the number is dropped and Text keeps its trimmed form.
        Platform::StrToInt(Text);
      } catch (const Platform::EConvertError&) {
        ErrorMsg = u"Entry must be an Integer";
      }
      break;
    case dtText:
      break;
    case dtUppercase:
      Text = Platform::UpperCase(Text);
      break;
    case dtLwrcase:
      Text = Platform::LowerCase(Text);
      break;
    case dtReal: {
      double Value = 0;
      if (!Platform::TryStrToFloat(Text, Value))
        ErrorMsg = u"Entry must be a Number (Floating Point Real)";
      break;
    }
    case dtDollar:
      try {
        // When reading throws, the assignment does not happen and Text stays as typed: "-" remains
        // "-".
        Text = Textloom::DollarAmount(Textloom::RealFromDollarAmount(Text, u""));
      } catch (const Platform::EConvertError&) {
        ErrorMsg = u"Entry must be a Dollar Value";
      }
      break;
  }
  return ErrorMsg.empty();
}

}  // namespace UiSeam
