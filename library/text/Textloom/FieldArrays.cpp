/*
 * Both overloads share one template that splits the text, then pads the result to the caller's old
 * length.
 */
#include "Textloom/FieldArrays.h"

#include "Rowmill/ArrayTokenizers.h"

namespace Textloom {
namespace {

template <class TArray, class TText, class TChar>
void FillFields(TArray& Fields, const TText& Text, TChar Separator, bool Quoted, bool Trim) {
  // Read before the assignment below replaces the array, or the expected length would be lost.
  const int Wanted = Fields.Length();
  Fields = Rowmill::GetArrayFromString(Text, Separator, Quoted, Trim, /*SkipBlank=*/false);
  // With 5 wanted, "a,b" gives 2 fields and 3 empty ones.
  if (Fields.Length() < Wanted) Fields.SetLength(Wanted);
}

}  // namespace

void GetFields(Rowmill::TArrayOfUnicodeStrings& Fields, const UnicodeString& Text,
               WideChar Separator, bool Quoted, bool Trim) {
  FillFields(Fields, Text, Separator, Quoted, Trim);
}

void GetFields(Rowmill::TArrayOfAnsiStrings& Fields, const Bytewell::AnsiString& Text,
               Bytewell::AnsiChar Separator, bool Quoted, bool Trim) {
  FillFields(Fields, Text, Separator, Quoted, Trim);
}

}  // namespace Textloom
