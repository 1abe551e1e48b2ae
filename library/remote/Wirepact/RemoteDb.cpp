/*
 * Does the handshake's text work: wrapping a personality and a file name in markers and, on the
 * server, finding the start key by trial. RecoverStartupKey loads the access-rights file, tries
 * candidate personalities with TestConnectionData until one yields a key, unscrambles the data in
 * place, takes the names out of their markers and looks them up in the rights. Both directions
 * rely on the same markers, so clients and servers must change them together.
 */
#include "Wirepact/RemoteDb.h"

#include <bit>
#include <cstdint>
#include <string>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/AccessRightsFile.h"
#include "Wirepact/Handshake.h"

namespace Wirepact {

namespace {

constexpr std::string_view PersonalityStart = "Pr^~}";
constexpr std::string_view FileNameStart = "fn^~}";
constexpr std::string_view MarkerEnd = "e~}^";
// With 14 characters it passes the length check in PersonalityAsTransactionData, so as a candidate
// it yields the same bytes as the fixed text sent for a short personality.
const AnsiString NoPersonality("NO PERSONALITY");
const AnsiString ApplicationDefault("APPLICATION DEFAULT");
const AnsiString AllowAll("ALLOW ALL");

// The bytes between Start and the next MarkerEnd, searched as C strings are: up to the first
// zero byte.
AnsiString BetweenMarkers(const AnsiString& Data, std::string_view Start) {
  std::string_view Text = Data.View();
  Text = Text.substr(0, Text.find('\0'));
  const std::size_t Begin = Text.find(Start);
  if (Begin == std::string_view::npos) return AnsiString();
  const std::size_t First = Begin + Start.size();
  // In "Pr^~}ABCe~}^" Begin is 0, First 5 and End 8, which gives "ABC". A value that itself
  // contains the end marker is cut there.
  const std::size_t End = Text.find(MarkerEnd, First);
  if (End == std::string_view::npos || End == First) return AnsiString();
  return AnsiString(Text.substr(First, End - First));
}

std::uint64_t LittleEndian64(const Bytewell::Byte* P) {
  std::uint64_t Value = 0;
  // Goes from the last byte down, so P[0] ends up lowest: 01 02 and six zeros give 513.
  for (int I = 7; I >= 0; --I) Value = Value << 8 | P[I];
  return Value;
}

}  // namespace

// A client names its database by its data file, perhaps with a folder (of either separator)
// and an extension; the access rights know it by the bare name in capitals.
AnsiString TRemoteDb::BareDatabaseName(const AnsiString& AFileName) {
  std::string_view Name = AFileName.View();
  // The folder goes first, so that its dots are not taken for an extension: "a.b/clients" gives
  // "CLIENTS", not "A".
  const std::size_t Slash = Name.find_last_of("/\\");
  if (Slash != std::string_view::npos) Name.remove_prefix(Slash + 1);
  const std::size_t Dot = Name.rfind('.');
  if (Dot != std::string_view::npos) Name = Name.substr(0, Dot);
  return AnsiString(Name).UpperCase();
}

AnsiString TRemoteDb::PersonalityAsTransactionData(const AnsiString& APersonality) {
  // From 8 characters on the marker has at least 5 + 8 + 4 = 17 bytes, so the 16 that
  // TestConnectionData reads are there.
  if (APersonality.GetLength() < 8) return AnsiString("Pr^~}NO PERSONALITYe~}^");
  return AnsiString(PersonalityStart) + APersonality + AnsiString(MarkerEnd);
}

AnsiString TRemoteDb::FileNameAsTransactionData(const AnsiString& AFileName) {
  return AnsiString(FileNameStart) + AFileName + AnsiString(MarkerEnd);
}

AnsiString TRemoteDb::PersonalityFromTransactionData(const AnsiString& AData) {
  return BetweenMarkers(AData, PersonalityStart);
}

AnsiString TRemoteDb::FileNameFromTransactionData(const AnsiString& AData) {
  return BetweenMarkers(AData, FileNameStart);
}

Platform::UnicodeString TRemoteDb::AuthoriseFileName() {
  // Without a program path the name would be a bare ".vsa" in whatever folder is current.
  const Platform::UnicodeString Program = Platform::ProgramPath();
  if (Program.empty()) return Platform::UnicodeString();
  return Platform::ChangeFileExt(Program, u".vsa");
}

Platform::TDateTime TRemoteDb::TestConnectionData(const AnsiString& ALocalKeyRecord,
                                                  const AnsiString& APersonality) {
  // XOR with the right marker leaves the key, which repeats every 8 bytes, so both halves agree.
  // They are compared as doubles, so a NaN fits nothing. ALocalKeyRecord must hold at least 16
  // bytes.
  const AnsiString Marker = PersonalityAsTransactionData(APersonality);
  Bytewell::Byte Record[16] = {};
  for (int I = 0; I < 16; ++I)
    Record[I] = static_cast<Bytewell::Byte>(ALocalKeyRecord[I] ^ Marker[I]);
  const double First = std::bit_cast<double>(LittleEndian64(Record));
  const double Second = std::bit_cast<double>(LittleEndian64(Record + 8));
  return First == Second ? First : Sharevault::NonAuthStartupKey;
}

bool TRemoteDb::RecoverStartupKey(AnsiString& AData, const AnsiString& ADefaultPersonality,
                                  Platform::TDateTime& AKey, AnsiString& ADbFileName,
                                  AnsiString& ACurrentPersonality) {
  return RecoverStartupKey(AData, ADefaultPersonality, AuthoriseFileName(), AKey, ADbFileName,
                           ACurrentPersonality);
}

bool TRemoteDb::RecoverStartupKey(AnsiString& AData, const AnsiString& ADefaultPersonality,
                                  const Platform::UnicodeString& RightsFileName,
                                  Platform::TDateTime& AKey, AnsiString& ADbFileName,
                                  AnsiString& ACurrentPersonality) {
  ADbFileName = AnsiString("No Db Found");
  ACurrentPersonality = AnsiString();
  AKey = Sharevault::NonAuthStartupKey;

  if (RightsFileName.empty() || !Platform::FileExists(RightsFileName)) {
    ADbFileName = AnsiString("No Authorise File::" + Platform::UnicodeToUtf8(RightsFileName));
    return false;
  }
  const TAccessRightsFile Rights = TAccessRightsFile::LoadFromFile(RightsFileName);

  // Handshake data of 16 bytes or fewer carries no key: the zeros fit no candidate.
  const AnsiString KeyRecord = AData.GetLength() > 16
                                   ? AnsiString(AData.View().substr(0, 16))
                                   : AnsiString(std::string_view("\0\0\0\0\0\0\0\0"
                                                                 "\0\0\0\0\0\0\0\0",
                                                                 16));
  const auto Try = [&](const AnsiString& Candidate) {
    // Once a key of 2.0 or more is found, later candidates are skipped, so the order of the calls
    // below decides; a match under 2.0 is overwritten by the next try.
    if (AKey < 2.0) AKey = TestConnectionData(KeyRecord, Candidate);
  };
  if (!ADefaultPersonality.IsEmpty()) Try(ADefaultPersonality);
  Try(NoPersonality);
  for (const AnsiString& Candidate : Rights.SectionKeys(AnsiString("AUTHORIZE"))) Try(Candidate);
  // A key from 2.0 to 4.0 ends the search yet is refused here, with AData still scrambled.
  if (!(AKey > 4.0)) return false;

  // Must come before the two searches below, which look for the markers in plain text.
  ScrambleWithStartKey(AData, AKey);
  ADbFileName = FileNameFromTransactionData(AData);
  ACurrentPersonality = PersonalityFromTransactionData(AData).UpperCase();

  // The default is compared in capitals too, as the personality is, so that a default with
  // lower-case letters still admits its clients. An empty default admits no one.
  AnsiString AdmittedBy = ACurrentPersonality;
  // A client matching the default is looked up as "APPLICATION DEFAULT", one without a personality
  // as "ALLOW ALL", and others under their own name.
  if (!ADefaultPersonality.IsEmpty() && ACurrentPersonality == ADefaultPersonality.UpperCase())
    AdmittedBy = ApplicationDefault;
  else if (ACurrentPersonality == NoPersonality)
    AdmittedBy = AllowAll;

  const AnsiString DatabaseName = BareDatabaseName(ADbFileName);
  if (!Rights.HasKey(AnsiString("DATABASES"), DatabaseName))
    throw Platform::Exception("RecoverStartupKey::[DATABASES] Database not Known::" +
                              DatabaseName.ToStdString());
  // Either key is enough. A listed database without a section of its own admits nobody, since
  // HasKey is then False.
  return Rights.HasKey(DatabaseName, AdmittedBy) || Rights.HasKey(DatabaseName, AllowAll);
}

}  // namespace Wirepact
