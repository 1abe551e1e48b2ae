#pragma once
// The database keeps its file names as byte strings (UTF-8); the platform's file services take
// UTF-16 names. These convert between the two without losing bytes.

#include "Bytewell/AnsiString.h"
#include "Platform/FileNameCase.h"
#include "Platform/PlatformText.h"

namespace Sharevault {

inline Platform::UnicodeString ToPlatformName(const Bytewell::AnsiString& Name) {
  return Platform::Utf8ToUnicode(Name.View());
}

inline Bytewell::AnsiString FromPlatformName(const Platform::UnicodeString& Name) {
  return Bytewell::AnsiString(std::string_view(Platform::UnicodeToUtf8(Name)));
}

// The name under which a database file exists: as spelt, else in another letter case; empty
// when it does not exist.
inline Bytewell::AnsiString ExistingDbFile(const Bytewell::AnsiString& Name) {
  return FromPlatformName(Platform::FindExistingFileName(ToPlatformName(Name)));
}

inline bool DbFileExists(const Bytewell::AnsiString& Name) {
  return !ExistingDbFile(Name).IsEmpty();
}

// The name to use for a database file: the existing one, else Name as spelt (to create it).
inline Bytewell::AnsiString ResolveDbFile(const Bytewell::AnsiString& Name) {
  const Bytewell::AnsiString Found = ExistingDbFile(Name);
  return Found.IsEmpty() ? Name : Found;
}

}  // namespace Sharevault
