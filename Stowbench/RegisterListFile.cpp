/*
 * Turns the register list of a lock file into names and back. Reading walks the fields with a
 * cursor, but takes the bytes of a name straight from the file at the cursor's position, so the
 * cursor has to be moved over them by hand. Writing builds the whole image in memory first and
 * stores it from the start of the file. Both directions share the two marker constants.
 */
#include "Stowbench/RegisterListFile.h"

#include <algorithm>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Stowbench/StowbenchReading.h"

namespace Stowbench {
namespace {

constexpr std::uint16_t RegisterListStart = 11113;
constexpr std::uint16_t RegisterListEnd = 11114;

// Appends the low Count bytes of Value, lowest first: 11113 is 0x2B69, so a Count of 2 adds 0x69,
// then 0x2B.
void AppendLE(std::string& Bytes, std::uint32_t Value, int Count) {
  for (int I = 0; I < Count; ++I) Bytes.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

}  // namespace

void ReadRegisterList(Sharevault::TPositionedReader& File,
                      std::vector<Bytewell::AnsiString>& Names) {
  TZeroPaddedCursor Cursor(File, 0);
  const std::uint16_t Start = Cursor.U16();
  if (Start != RegisterListStart) {
    throw Keepsake::EInvalidPersistentFileAction("Mis Constructed Ansistring Start Reg No= " +
                                                 std::to_string(Start));
  }
  const std::int32_t Count = Cursor.I32();
  const std::int64_t Size = File.Size();
  // The position check ends the loop at the end of the file however large the count; a negative
  // count reads no names.
  for (std::int32_t I = 0; I < Count && Cursor.Position() < Size; ++I) {
    const std::int32_t Length = Cursor.I32();
    // A length from the file reads no further than the file holds.
    const std::int64_t Take =
        Length > 0
            ? std::min<std::int64_t>(Length, std::max<std::int64_t>(0, Size - Cursor.Position()))
            : 0;
    std::string Name(static_cast<std::size_t>(Take), '\0');
    if (Take > 0) File.ReadAt(Cursor.Position(), Name.data(), Take);
    // Moves by the stated length, not by Take: a length of 100 with 10 bytes left yields a 10-byte
    // name and ends the loop.
    Cursor.SetPosition(Cursor.Position() + (Length > 0 ? Length : 0));
    Names.push_back(Bytewell::AnsiString(std::string_view(Name)));
  }
  const std::uint16_t End = Cursor.U16();
  if (End != RegisterListEnd) {
    throw Keepsake::EInvalidPersistentFileAction("Mis Constructed Ansistring End Reg No= " +
                                                 std::to_string(End));
  }
}

void WriteRegisterList(Platform::TStream& File, const std::vector<Bytewell::AnsiString>& Names) {
  // One write of the whole list: a failure leaves the file as it was or wholly rewritten far
  // more often than a write per field would.
  std::string Bytes;
  AppendLE(Bytes, RegisterListStart, 2);
  AppendLE(Bytes, static_cast<std::uint32_t>(Names.size()), 4);
  for (const Bytewell::AnsiString& Name : Names) {
    AppendLE(Bytes, static_cast<std::uint32_t>(Name.View().size()), 4);
    Bytes.append(Name.View());
  }
  AppendLE(Bytes, RegisterListEnd, 2);
  File.Seek(0, Platform::soBeginning);
  File.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

}  // namespace Stowbench
