#pragma once
// GetFields: a text split at a separator character into an array that is never shorter than the
// array passed in, so a caller that sizes the array to the number of fields it expects can
// index every one of them.
//
// The fields are those of Rowmill::GetArrayFromString with empty fields kept: with Quoted a
// field that starts with a quote or an opening bracket runs to its closing partner, with Trim
// every field is trimmed. When the text gives fewer fields than the array held, the array keeps
// its old length and the entries past the fields are empty.
// The array is replaced, not written into: other handles on its old buffer keep their contents.
// Stateless; any thread; nothing of its own is raised.

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"
#include "Rowmill/ArrayTypes.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

void GetFields(Rowmill::TArrayOfUnicodeStrings& Fields, const UnicodeString& Text,
               WideChar Separator, bool Quoted, bool Trim);
void GetFields(Rowmill::TArrayOfAnsiStrings& Fields, const Bytewell::AnsiString& Text,
               Bytewell::AnsiChar Separator, bool Quoted, bool Trim);

}  // namespace Textloom
