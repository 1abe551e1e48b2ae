// The views of one stored record: by its prime-index line, by its object number and by its
// data offset.

#include <algorithm>
#include <string>

#include "Platform/Exception.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/DbNames.h"
#include "Stowbench/StowbenchReading.h"
#include "Stowbench/StowbenchTexts.h"
#include "Stowbench/TStowbenchReader.h"
#include "Textloom/ByteRenderings.h"
#include "Textloom/WidenBytes.h"

namespace Stowbench {
namespace {

constexpr std::uint16_t NoClassNumber = 0xFFFF;

// Bytes a record view shows from From: Want as the view asks (the rest of the block and the
// next block's header, which may lie beyond the end and then reads as zeros), unless the length
// word is damaged beyond what the file could hold; then only what the file holds.
std::int64_t ViewLength(std::int64_t Want, std::int64_t From, std::int64_t FileSize) {
  constexpr std::int64_t NextHeader = 16;
  const std::int64_t Available = std::max<std::int64_t>(0, FileSize - From);
  if (Want < 0) return 0;
  return Want > Available + NextHeader ? Available : Want;
}

AnsiString ReadView(Sharevault::TPositionedReader& Db, std::int64_t From, std::int64_t Length) {
  std::string Bytes(static_cast<std::size_t>(Length), '\0');
  if (Length > 0 && From >= 0) Db.ReadAt(From, Bytes.data(), Length);
  return AnsiString(std::string_view(Bytes));
}

bool StartsWithNumber(const UnicodeString& Line, const UnicodeString& Number) {
  // The id must be the whole first field: "1" does not name the line of object 12.
  return Line.size() > Number.size() && Line.compare(0, Number.size(), Number) == 0 &&
         (Line[Number.size()] == u' ' || Line[Number.size()] == u'*');
}

}  // namespace

std::optional<TObjectTextView> TStowbenchReader::ShowObjectText(const UnicodeString& Title,
                                                                std::int32_t Id) {
  const UnicodeString IdText = Num(Id);
  const UnicodeString* Line = nullptr;
  if (Id >= 0 && static_cast<std::size_t>(Id) < FIndexLines.size() &&
      StartsWithNumber(FIndexLines[static_cast<std::size_t>(Id)], IdText)) {
    Line = &FIndexLines[static_cast<std::size_t>(Id)];
  }
  for (auto It = FIndexLines.rbegin(); !Line && It != FIndexLines.rend(); ++It) {
    if (StartsWithNumber(*It, IdText)) Line = &*It;
  }
  if (!Line) {
    throw Platform::Exception("Index " + std::to_string(Id) + " Not Found in INDEX list");
  }
  std::size_t At = IdText.size();
  if ((*Line)[At] == u'*') ++At;
  while (At < Line->size() && (*Line)[At] == u' ') ++At;
  std::size_t End = At;
  if (End < Line->size() && (*Line)[End] == u'-') ++End;
  while (End < Line->size() && (*Line)[End] >= u'0' && (*Line)[End] <= u'9') ++End;
  const std::int64_t Offset = std::stoll(
      Platform::UnicodeToUtf8(End > At ? Line->substr(At, End - At) : UnicodeString(u"0")));
  if (Offset <= 0) return std::nullopt;

  Platform::TFileStream File(Sharevault::ToPlatformName(ExistingFile(".VDB")),
                             Platform::fmOpenRead | Platform::fmShareDenyNone);
  Sharevault::TFileStreamReader Db(File);
  TZeroPaddedCursor Record(Db, Offset - 12);
  Record.I32();  // the zero flag
  const std::uint32_t Allocation = Record.U32();
  const std::int32_t ObjectIndex = Record.I32();
  const std::int64_t Location = Record.Position();
  const std::uint16_t ClassNo = Record.U16();
  UnicodeString ClassText;
  if (!FRegisterList) {
    ClassText = u"No List";
  } else if (ClassNo == NoClassNumber) {
    ClassText = u"NullObjectFlag";
  } else if (ClassNo >= FRegisterList->size()) {
    ClassText = u"Bad Reference";
  } else {
    ClassText = Textloom::WidenBytes((*FRegisterList)[ClassNo].View());
  }
  const std::uint16_t Version = Record.U16();
  const std::int64_t From = Record.Position();
  const AnsiString Data =
      ReadView(Db, From, ViewLength(static_cast<std::int64_t>(Allocation) - 4, From, Db.Size()));

  TObjectTextView View;
  View.Title = u"Object Data " + Title;
  View.Labels = {Title,
                 u"Allocation::" + Num(Allocation),
                 u"Location " + Num(Location),
                 u"Object Type=" + Num(ClassNo) + u"::" + ClassText,
                 u"Index::" + Num(ObjectIndex),
                 u"Version::" + Num(Version)};
  View.Text = Textloom::WidenBytes(Textloom::BytesAsReadableText(Data).View()) + u"\r\n\r\n" +
              Textloom::WidenBytes(Textloom::BytesAsDottedHex(Data).View());
  return View;
}

std::optional<TObjectAtLocation> TStowbenchReader::ShowObjectById(std::int32_t N) {
  Sharevault::RObjRef Record;
  {
    Platform::TFileStream File(Sharevault::ToPlatformName(ExistingFile(".VIX")),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    Sharevault::TFileStreamReader Index(File);
    const std::int64_t At = static_cast<std::int64_t>(N) * Sharevault::RObjRefSize;
    if (N < 0 || At > Index.Size() - Sharevault::RObjRefSize) {
      throw Platform::Exception("Object No " + std::to_string(N) + " is not in current index file");
    }
    Sharevault::TRObjRefBytes Bytes{};
    Index.ReadAt(At, Bytes.data(), Sharevault::RObjRefSize);
    Record = Sharevault::DecodeRObjRef(Bytes.data());
  }
  return ShowObjectAtLocation(Record, Record.FileOffset);
}

std::optional<TObjectAtLocation> TStowbenchReader::ShowObjectAtLocation(
    const std::optional<Sharevault::RObjRef>& Record, std::int64_t Location) {
  if (Location == 0) {
    if (!Record) return std::nullopt;
    Location = Record->FileOffset;
  }
  const AnsiString DataName = ExistingFile(".VDB");
  if (DataName.IsEmpty()) return std::nullopt;
  Platform::TFileStream File(Sharevault::ToPlatformName(DataName),
                             Platform::fmOpenRead | Platform::fmShareDenyNone);
  Sharevault::TFileStreamReader Db(File);
  const std::int64_t Size = Db.Size();
  const std::int64_t Limit = Size > 16 ? Size - 16 : Size;
  if (Location > Limit) {
    throw Platform::Exception("Location " + std::to_string(Location) + " is beyond file end");
  }
  if (Location < 24) {
    throw Platform::Exception("Location " + std::to_string(Location) + " is too early in file");
  }
  // A block's payload is preceded by its marker, zero flag, length and object number. When the
  // marker stands where it belongs the zero flag is taken there: searching for a zero word from
  // further back could stop in the previous block's zero filler instead.
  TZeroPaddedCursor Cursor(Db, Location - 12);
  if (Db.WordAt(Location - 16) == Sharevault::OneOHWord) {
    Cursor.U32();
  } else {
    Cursor.SetPosition(Location - 28);
    while (Cursor.Position() < Size && Cursor.U32() != 0) {
    }
  }
  TObjectAtLocation Found;
  Found.Record = Record;
  Found.Allocation = Cursor.U32();
  Found.ObjectIndex = Cursor.I32();
  Found.Location = Cursor.Position();
  const std::uint16_t ClassNo = Cursor.U16();
  Found.Version = Cursor.U16();
  UnicodeString ClassText;
  if (Found.ObjectIndex == 0) {
    ClassText = u"Space";
  } else if (ClassNo == NoClassNumber) {
    ClassText = u"NullObjectFlag";
  } else if (!FRegisterList || ClassNo >= FRegisterList->size()) {
    ClassText = u"Bad Class";
  } else {
    ClassText = Textloom::WidenBytes((*FRegisterList)[ClassNo].View());
  }
  Found.ClassText = ClassText + u"::Ref=" + HexWord(ClassNo, 4);
  const std::int64_t From = Cursor.Position();
  Found.Data =
      ReadView(Db, From, ViewLength(static_cast<std::int64_t>(Found.Allocation) - 8, From, Size));
  return Found;
}

}  // namespace Stowbench
