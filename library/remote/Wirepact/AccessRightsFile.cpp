/*
 * Turns the text of an access-rights file into sections of keys and answers questions about them.
 * LoadFromFile reads the whole file into memory and hands it to Parse, which takes one line at a
 * time off the front of the text. Both queries go through Find, which Parse also uses to spot a
 * repeated section.
 */
#include "Wirepact/AccessRightsFile.h"

#include <memory>
#include <string>

#include "Platform/TFileStream.h"

namespace Wirepact {

namespace {

std::string_view TrimBlanks(std::string_view S) {
  // CR counts as a blank, so a line ending in CR LF loses it here after Parse splits at the LF.
  const auto IsBlank = [](char C) { return C == ' ' || C == '\t' || C == '\r'; };
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

bool SameName(const AnsiString& A, const AnsiString& B) { return A.UpperCase() == B.UpperCase(); }

}  // namespace

TAccessRightsFile TAccessRightsFile::LoadFromFile(const Platform::UnicodeString& FileName) {
  Platform::TFileStream Stream(FileName, Platform::fmOpenRead | Platform::fmShareDenyNone);
  std::string Bytes(static_cast<std::size_t>(Stream.Size()), '\0');
  if (!Bytes.empty()) Stream.ReadBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  return Parse(Bytes);
}

TAccessRightsFile TAccessRightsFile::Parse(std::string_view Bytes) {
  // An editor may put a byte-order mark in front of the first section.
  if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
  TAccessRightsFile Result;
  TSection* Current = nullptr;
  bool Skipping = true;  // before the first section, or inside a repeated one
  while (!Bytes.empty()) {
    const std::size_t End = Bytes.find('\n');
    const std::string_view Line = TrimBlanks(Bytes.substr(0, End));
    // Without a last LF, End is npos and the rest is the line; a pass removes at least one byte,
    // so the loop ends.
    Bytes.remove_prefix(End == std::string_view::npos ? Bytes.size() : End + 1);
    if (Line.empty() || Line.front() == ';') continue;
    if (Line.front() == '[') {
      std::string_view Name = Line.substr(1);
      // "[ DATABASES ]" gives "DATABASES"; without a "]" the rest of the line is the name.
      Name = TrimBlanks(Name.substr(0, Name.find(']')));
      const AnsiString SectionName(Name);
      Skipping = Result.Find(SectionName) != nullptr;
      if (!Skipping) {
        Result.FSections.push_back(TSection{SectionName, {}});
        // push_back may move the sections, so the pointer is taken anew after it.
        Current = &Result.FSections.back();
      }
      continue;
    }
    if (Skipping || !Current) continue;
    // "a=b=c" gives the key "a"; "=x" gives an empty key, which is dropped.
    const std::string_view Key = TrimBlanks(Line.substr(0, Line.find('=')));
    if (!Key.empty()) Current->Keys.emplace_back(Key);
  }
  return Result;
}

const TAccessRightsFile::TSection* TAccessRightsFile::Find(const AnsiString& Section) const {
  for (const TSection& S : FSections)
    if (SameName(S.Name, Section)) return &S;
  return nullptr;
}

std::vector<AnsiString> TAccessRightsFile::SectionKeys(const AnsiString& Section) const {
  const TSection* S = Find(Section);
  return S ? S->Keys : std::vector<AnsiString>();
}

bool TAccessRightsFile::HasKey(const AnsiString& Section, const AnsiString& Key) const {
  const TSection* S = Find(Section);
  if (!S) return false;
  for (const AnsiString& K : S->Keys)
    if (SameName(K, Key)) return true;
  return false;
}

}  // namespace Wirepact
