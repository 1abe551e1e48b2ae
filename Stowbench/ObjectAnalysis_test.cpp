// The object analyser's labels, byte dump and search helpers.

#include "Stowbench/ObjectAnalysis.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Stowbench/StowbenchTestSupport.h"

namespace StowbenchTesting {
namespace {

using Bytewell::AnsiString;
using Stowbench::DumpRows;

// Turns the cells into std::string, so that a whole row is compared with a literal list in one
// expectation and a failure prints both.
std::vector<std::string> DumpRowTexts(const std::array<AnsiString, 5>& Cells) {
  std::vector<std::string> Texts;
  for (const AnsiString& Cell : Cells) Texts.push_back(Cell.ToStdString());
  return Texts;
}

TEST(ObjectAnalysis, TheDumpHasARowPerTwelveBytesAndOneMore) {
  const std::string Bytes = "ABCDEFGHIJKLMNOPQRSTUVWX";
  const auto Full = DumpRows(AnsiString(std::string_view(Bytes)));
  // 24 bytes give 24 div 12 + 1 = 3 rows: bytes 0 to 11, bytes 12 to 23, and a last row with
  // nothing left to show.
  ASSERT_EQ(Full.size(), 3u);
  EXPECT_EQ(DumpRowTexts(Full[0]),
            (std::vector<std::string>{"41.42.43.44.45.46.47.48.49.4A.4B.4C.", "", "ABCDEFGHIJKL",
                                      "", "4241:4443:4645:4847:4A49:4C4B:"}));
  EXPECT_EQ(DumpRowTexts(Full[1])[2], "MNOPQRSTUVWX");
  EXPECT_EQ(DumpRowTexts(Full[2]), (std::vector<std::string>{"", "", "", "", ""}));

  // Five bytes give 5 div 12 + 1 = 1 row. The last byte, 71, has no partner, so its word is filled
  // up with a zero high byte: 0071. The readable column writes the bytes 01 and 02 as control
  // letters and FF as bracketed hex.
  const auto Short = DumpRows(AnsiString(std::string_view("\x01\x02\xFFzq", 5)));
  ASSERT_EQ(Short.size(), 1u);
  EXPECT_EQ(
      DumpRowTexts(Short[0]),
      (std::vector<std::string>{"01.02.FF.7A.71.", "", "(^A)(^B)[FF]zq", "", "0201:7AFF:0071:"}));
  // Empty data still gives one row, as 0 div 12 + 1 = 1.
  EXPECT_EQ(DumpRows(AnsiString()).size(), 1u);
}

TEST(ObjectAnalysis, TheGridHasTheHeaderRowAboveTheDump) {
  UiSeam::GridModel Grid;
  Stowbench::FillDumpGrid(Grid, AnsiString(std::string_view(std::string(24, 'a'))));
  // Three dump rows, the last one empty, and the header make four.
  EXPECT_EQ(Grid.RowCount(), 4);
  EXPECT_EQ(Grid.ColCount(), 5);
  EXPECT_EQ(Grid.FixedRows(), 1);
  EXPECT_EQ(Grid.FixedCols(), 0);
  EXPECT_FALSE(Grid.SortIndicator());
  std::vector<std::string> Header;
  for (int Col = 0; Col < 5; ++Col) Header.push_back(U8(Grid.Cell(Col, 0)));
  EXPECT_EQ(Header, (std::vector<std::string>{"Bytes", "", "Raw", "", "Hex"}));
  // Cell takes the column before the row: column 2 is the readable text, and row 1 is the first
  // dump row.
  EXPECT_EQ(U8(Grid.Cell(2, 1)), std::string(12, 'a'));
}

TEST(ObjectAnalysis, TheDecimalSearchFindsAMarkerInTheWordColumn) {
  // A stream holding the marker 11111 (67 2B) at an odd place and at an even one.
  const std::string Bytes = std::string("xyz") + "\x67\x2B" + "0123456" + "\x67\x2B" + "ab";
  // The first copy starts at byte 3, so its bytes fall into two words, 677A and 302B, and the word
  // column does not show it. The second starts at byte 12, the first byte of the second dump row,
  // and reads as 2B67.
  UiSeam::GridModel Grid;
  Stowbench::FillDumpGrid(Grid, AnsiString(std::string_view(Bytes)));
  const Platform::UnicodeString Search = Stowbench::DecimalSearch(u"11111");
  EXPECT_EQ(U8(Search), "2B67");
  // Column -1 of row 0 makes (0, 0) the next cell, so no cell is left out, the header's included.
  const auto Found = Stowbench::FindNextCell(Grid, Search, -1, 0);
  ASSERT_TRUE(Found);
  EXPECT_EQ(*Found, std::make_pair(4, 2));
  EXPECT_NE(U8(Grid.Cell(4, 2)).find("2B67:"), std::string::npos);
  // Next from there wraps round to the same cell; a text found nowhere gives nothing.
  EXPECT_EQ(Stowbench::FindNextCell(Grid, Search, 4, 2), Found);
  EXPECT_FALSE(Stowbench::FindNextCell(Grid, u"ZZZZ", 0, 0));
  EXPECT_FALSE(Stowbench::FindNextCell(Grid, u"", 0, 0));
  // Letters are found in either case.
  EXPECT_EQ(Stowbench::FindNextCell(Grid, u"2b67", -1, 0), Found);
}

TEST(ObjectAnalysis, TheSearchHelpersWriteHexWords) {
  struct TCase {
    const char16_t* Decimal;
    const char* Hex;
  };
  // Four digits are the least written: 70000 needs five, 11170. The text -1 gives its 32-bit
  // pattern, while a text that is empty, no number or too large for 32 bits counts as 0.
  for (const TCase& Case : {TCase{u"11111", "2B67"}, TCase{u"0", "0000"}, TCase{u"15", "000F"},
                            TCase{u"70000", "11170"}, TCase{u"abc", "0000"}, TCase{u"", "0000"},
                            TCase{u"-1", "FFFFFFFF"}, TCase{u"99999999999", "0000"}})
    EXPECT_EQ(U8(Stowbench::DecimalSearch(Case.Decimal)), Case.Hex) << U8(Case.Decimal);
  EXPECT_EQ(U8(Stowbench::NullObjectSearch()), "FFFF");
  EXPECT_EQ(U8(Stowbench::MarkerSearch(0)), "FFFF");
  EXPECT_EQ(U8(Stowbench::MarkerSearch(1)), "2B67");
  EXPECT_EQ(U8(Stowbench::MarkerSearch(13)), "2B74");
  EXPECT_EQ(U8(Stowbench::MarkerSearch(-1)), "");
  EXPECT_EQ(U8(Stowbench::ObjectTypeSearch(3)), "03");
  EXPECT_EQ(U8(Stowbench::ObjectTypeSearch(-1)), "");

  const auto& Markers = Stowbench::StreamMarkers();
  EXPECT_EQ(U8(Markers[9].Text), "ObjRegAnsiStrObj");
  // A marker's value cannot be worked out from its place: place 1 holds 11111, and counting on
  // from there would give 11119 at place 9, not 11120.
  EXPECT_EQ(Markers[9].Value, 11120);
  EXPECT_EQ(U8(Markers[13].Text), "ObjRegNewStringArray");
}

TEST(ObjectAnalysis, TheLabelsNameTheRecordAndItsIndexInfo) {
  Stowbench::TObjectAtLocation Object;
  Object.Location = 70;
  Object.Allocation = 116;
  Object.ObjectIndex = 2;
  Object.Version = 7;
  Object.ClassText = u"TBeta::Ref=0001";
  const std::vector<AnsiString> Names = {AnsiString("TAlpha"), AnsiString("TBeta")};
  Stowbench::TObjectAnalysis View = Stowbench::AnalyseObject(Object, Names);
  EXPECT_EQ(U8(View.LblObjectType), "CLASS   ::TBeta::Ref=0001");
  EXPECT_EQ(U8(View.LblVersion), "Version ::7");
  EXPECT_EQ(U8(View.LblIndexLocationAllocation),
            "INDEX::2    LOC::70    Allocation::116 :Hex:0074");
  EXPECT_EQ(U8(View.LblIndexRecordInfo), "No Index Info Available");
  EXPECT_EQ(U8(View.ObjectTypes), (std::vector<std::string>{"TAlpha", "TBeta"}));

  // 100016 is 186B0 in hex: the label's four digits are a least width, and a longer value is not
  // cut.
  Object.Allocation = 100016;
  // Of the record's last three values the label shows 3 as the status and 99 as the lock id; the 0
  // between them does not appear.
  Object.Record = Sharevault::RObjRef{70, SampleDate(), 3, 0, 99};
  View = Stowbench::AnalyseObject(Object, std::nullopt);
  EXPECT_EQ(U8(View.LblIndexLocationAllocation),
            "INDEX::2    LOC::70    Allocation::100016 :Hex:186B0");
  EXPECT_EQ(U8(View.LblIndexRecordInfo),
            " INDEX INFO FileOffSet=70 Write Date::05/03/24 14:03 Status::3 Lock Id:99");
  EXPECT_TRUE(View.ObjectTypes.empty());
}

}  // namespace
}  // namespace StowbenchTesting
