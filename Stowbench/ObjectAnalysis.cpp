/*
 * Turns a stored object and its raw bytes into what a viewer shows: AnalyseObject makes the label
 * texts, DumpRows cuts the bytes into rows of three renderings, and FillDumpGrid puts those rows
 * into a grid. The search functions turn a marker, a class number or a typed decimal into
 * upper-case hex, the kind of text FindNextCell can look for in the grid's cells. Nothing is kept
 * between calls but the constant marker table.
 */
#include "Stowbench/ObjectAnalysis.h"

#include <algorithm>

#include "Rowmill/ArrayTypes.h"
#include "Stowbench/StowbenchTexts.h"
#include "Textloom/ByteRenderings.h"
#include "Textloom/WidenBytes.h"
#include "UiSeam/KvArrayToTMSGridUtils.h"

namespace Stowbench {
namespace {

// 12 bytes a row: three 32-bit words, which lines the block fields up under each other.
constexpr int DumpRowBytes = 12;

// Value in upper-case hex with at least Digits digits (more when larger).
UnicodeString MinHex(std::uint64_t Value, int Digits) {
  static constexpr char16_t HexDigits[] = u"0123456789ABCDEF";
  UnicodeString Text;
  // The loop body runs at least once, so 0 yields a digit before padding. With 4 digits asked for,
  // 316 gives "013C" and 70000 gives "11170".
  do {
    Text.insert(Text.begin(), HexDigits[Value & 15]);
    Value >>= 4;
  } while (Value != 0);
  while (Text.size() < static_cast<std::size_t>(Digits)) Text.insert(Text.begin(), u'0');
  return Text;
}

// Folds only a to z; other letters must match exactly.
char16_t FoldedChar(char16_t C) { return C >= u'a' && C <= u'z' ? C - u'a' + u'A' : C; }

bool HoldsFolded(const UnicodeString& Cell, const UnicodeString& Text) {
  return std::search(Cell.begin(), Cell.end(), Text.begin(), Text.end(),
                     [](char16_t A, char16_t B) { return FoldedChar(A) == FoldedChar(B); }) !=
         Cell.end();
}

}  // namespace

// MarkerSearch takes a position in this table, so reordering the entries changes which value an
// index stands for.
const std::array<TStreamMarker, 14>& StreamMarkers() {
  static const std::array<TStreamMarker, 14> Markers = {{
      {u"NullObjectFlag", 0xFFFF},
      {u"ObjRegListObj", 11111},
      {u"ObjRegListEnd", 11112},
      {u"ObjRegStringListObjOld", 11113},
      {u"ObjRegStringListEnd", 11114},
      {u"ObjRegBitMapObj", 11115},
      {u"ObjRegMetaFileObj", 11116},
      {u"ObjRegIconObj", 11117},
      {u"ObjRegJPEGObj", 11118},
      {u"ObjRegAnsiStrObj", 11120},
      {u"ObjRegUcodeStrObj", 11121},
      {u"ObjRegOriginalArray", 11122},
      {u"ObjRegStringListObjNew", 11123},
      {u"ObjRegNewStringArray", 11124},
  }};
  return Markers;
}

TObjectAnalysis AnalyseObject(const TObjectAtLocation& Object,
                              const std::optional<std::vector<AnsiString>>& RegisterList) {
  TObjectAnalysis View;
  View.LblObjectType = u"CLASS   ::" + Object.ClassText;
  View.LblVersion = u"Version ::" + Num(Object.Version);
  View.LblIndexLocationAllocation =
      u"INDEX::" + Num(Object.ObjectIndex) + u"    LOC::" + Num(Object.Location) +
      u"    Allocation::" + Num(Object.Allocation) + u" :Hex:" + MinHex(Object.Allocation, 4);
  if (Object.Record) {
    const Sharevault::RObjRef& R = *Object.Record;
    View.LblIndexRecordInfo = u" INDEX INFO FileOffSet=" + Num(R.FileOffset) + u" Write Date::" +
                              ShortDateText(R.LastWrite) + u" Status::" + Num(R.Status) +
                              u" Lock Id:" + Num(R.LockID);
  } else {
    View.LblIndexRecordInfo = u"No Index Info Available";
  }
  // Without a register list ObjectTypes stays empty; otherwise the names keep the list's order.
  if (RegisterList)
    for (const AnsiString& Name : *RegisterList)
      View.ObjectTypes.push_back(Textloom::WidenBytes(Name.View()));
  return View;
}

std::vector<std::array<AnsiString, 5>> DumpRows(const AnsiString& Data) {
  const std::string_view Bytes = Data.View();
  std::vector<std::array<AnsiString, 5>> Rows;
  // The bound includes the end, so empty data still gives one blank row and 24 bytes give three
  // rows, the last one blank. substr accepts a start equal to the size and returns an empty piece
  // there.
  for (std::size_t Start = 0; Start <= Bytes.size(); Start += DumpRowBytes) {
    const AnsiString Row(Bytes.substr(Start, DumpRowBytes));
    Rows.push_back({Textloom::BytesAsDottedHex(Row), AnsiString(),
                    Textloom::BytesAsReadableText(Row), AnsiString(),
                    Textloom::WordsAsColonHex(Row)});
  }
  return Rows;
}

void FillDumpGrid(UiSeam::GridModel& Grid, const AnsiString& Data) {
  UiSeam::TGridUpdate Update(Grid);
  std::vector<Rowmill::TArrayOfAnsiStrings> Rows;
  for (const std::array<AnsiString, 5>& Row : DumpRows(Data))
    Rows.emplace_back(std::vector<AnsiString>(Row.begin(), Row.end()));
  Grid.SetFixedCols(0);
  Grid.SetFixedRows(0);
  UiSeam::ArrayToTMSGrid(&Grid, Rowmill::TTwoDArrayOfAnsiString(std::move(Rows)));
  // The header goes in after the data has filled the grid and before the columns are fitted, so
  // the titles count towards the widths. Its two empty titles stand over the blank spacer columns
  // of DumpRows.
  UiSeam::InsertHeaderRow(&Grid, AnsiString("Bytes,,Raw,,Hex"), ',', false);
  FitDumpGrid(Grid);
}

void FitDumpGrid(UiSeam::GridModel& Grid) {
  UiSeam::TGridUpdate Update(Grid);
  Grid.AutoSizeColumns();
  UiSeam::FitColumns(&Grid, 0, 0);
}

UnicodeString NullObjectSearch() { return u"FFFF"; }

UnicodeString MarkerSearch(int Index) {
  // An index outside the table gives empty text, for which FindNextCell finds nothing. Index 1
  // (11111) gives "2B67".
  if (Index < 0 || Index >= static_cast<int>(StreamMarkers().size())) return u"";
  return MinHex(StreamMarkers()[static_cast<std::size_t>(Index)].Value, 4);
}

UnicodeString ObjectTypeSearch(int Index) { return Index < 0 ? u"" : MinHex(Index, 2); }

// "316" gives "013C", "-1" gives "FFFFFFFF", and "12x", a lone sign or empty text gives "0000".
UnicodeString DecimalSearch(const UnicodeString& Text) {
  // A whole number of at most 32 bits, as the edit's text reads; anything else is 0. A negative
  // number shows as its 32-bit word.
  std::size_t At = 0;
  const bool Negative = !Text.empty() && Text[0] == u'-';
  if (!Text.empty() && (Text[0] == u'-' || Text[0] == u'+')) At = 1;
  std::int64_t Value = 0;
  bool Number = At < Text.size();
  for (; At < Text.size() && Number; ++At) {
    if (Text[At] < u'0' || Text[At] > u'9')
      Number = false;
    else
      Value = Value * 10 + (Text[At] - u'0');
    // Stopping here keeps a long run of digits from overflowing the 64-bit Value; the exact signed
    // limits are applied after the loop.
    if (Value > 0xFFFFFFFFLL) Number = false;
  }
  // The negative side reaches one further: "-2147483648" is accepted and gives "80000000", while
  // "2147483648" counts as 0.
  if (!Number || (!Negative && Value > 0x7FFFFFFF) || (Negative && Value > 0x80000000LL)) Value = 0;
  if (Negative) Value = -Value;
  // Going through 32 bits keeps a negative number at 8 digits; widened directly to MinHex's 64-bit
  // parameter, -1 would give 16.
  return MinHex(static_cast<std::uint32_t>(static_cast<std::int32_t>(Value)), 4);
}

// Searches row by row from the cell after (Col, Row), wraps at the end and tries the starting cell
// last. With 5 columns, column 3 of row 2 is cell 13, so the search begins at cell 14, column 4 of
// row 2. The result is column first, then row.
std::optional<std::pair<int, int>> FindNextCell(const UiSeam::GridModel& Grid,
                                                const UnicodeString& Text, int Col, int Row) {
  const int Cols = Grid.ColCount();
  const int Cells = Cols * Grid.RowCount();
  if (Text.empty() || Cells == 0) return std::nullopt;
  // The lower bound of -1 lets column -1 of row 0 start the search at the very first cell, and
  // keeps From + Step from going negative before the modulo.
  const int From = std::clamp(Row * Cols + Col, -1, Cells - 1);
  for (int Step = 1; Step <= Cells; ++Step) {
    const int At = (From + Step) % Cells;
    if (HoldsFolded(Grid.Cell(At % Cols, At / Cols), Text))
      return std::make_pair(At % Cols, At / Cols);
  }
  return std::nullopt;
}

}  // namespace Stowbench
