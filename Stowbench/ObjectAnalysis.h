#pragma once
// The object stream analyser's logic: what its window shows of one stored record (its labels,
// the register list for the class search, the marker words) and the byte dump of its data,
// with the search texts its helpers put into the grid's search field and the search itself.
//
// The dump: n data bytes make n div 12 + 1 rows of 12 bytes (the last row the n mod 12 bytes
// left, none when n is a multiple of 12), each row in five columns under the header
// "Bytes,,Raw,,Hex": the bytes as dotted hex, empty, as readable text, empty, as little-endian
// 16-bit words in hex. A marker word of the stream (11111 = 67 2B) shows in the word column as
// "2B67", the form the search helpers write.
//
// Pure functions over the record and a grid model: GUI thread for the grid; no throws beyond
// the grid's own.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Stowbench/TStowbenchReader.h"
#include "UiSeam/GridModel.h"

namespace Stowbench {

// One stream marker word of the persistent object file, as the marker list shows it.
struct TStreamMarker {
  const char16_t* Text;
  std::uint16_t Value;
};

// The fourteen marker words, in the list's order ("NullObjectFlag" $FFFF first).
const std::array<TStreamMarker, 14>& StreamMarkers();

// The labels and lists the analyser shows for one record.
struct TObjectAnalysis {
  UnicodeString LblObjectType;               // "CLASS   ::" + class text
  UnicodeString LblVersion;                  // "Version ::" + version
  UnicodeString LblIndexLocationAllocation;  // "INDEX::n    LOC::n    Allocation::n :Hex:hhhh"
  UnicodeString LblIndexRecordInfo;          // the prime-index record, or "No Index Info Available"
  // The register list's class names: an item's place is its class register number.
  TLines ObjectTypes;
};

TObjectAnalysis AnalyseObject(const TObjectAtLocation& Object,
                              const std::optional<std::vector<AnsiString>>& RegisterList);

// The dump's rows: five texts each (see above).
std::vector<std::array<AnsiString, 5>> DumpRows(const AnsiString& Data);

// Fills Grid with the dump under its header row (no fixed columns, the header the one fixed
// row, not sortable), sizes the columns to their contents and fits them to the grid's width.
void FillDumpGrid(UiSeam::GridModel& Grid, const AnsiString& Data);
// Sizes the dump's columns to their contents again and fits them to the grid's width (after
// the grid changed its size).
void FitDumpGrid(UiSeam::GridModel& Grid);

// The search helpers' texts: the null object flag "FFFF"; a marker's value as 4 hex digits
// (empty for no selection, Index -1); a class number as 2 hex digits (empty for -1); the
// decimal text's value as 4 hex digits (more when larger; 0 when it is no number).
UnicodeString NullObjectSearch();
UnicodeString MarkerSearch(int Index);
UnicodeString ObjectTypeSearch(int Index);
UnicodeString DecimalSearch(const UnicodeString& Text);

// The next cell after (Col, Row), row by row and left to right, whose text holds Text (ASCII
// letters folded); the search wraps round to the first cell once. Nothing for an empty Text
// or when no cell holds it.
std::optional<std::pair<int, int>> FindNextCell(const UiSeam::GridModel& Grid,
                                                const UnicodeString& Text, int Col, int Row);

}  // namespace Stowbench
