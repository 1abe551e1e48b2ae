#include "Textloom/HtmlArrays.h"

#include <utility>
#include <vector>

#include "Bytewell/PAnsiChar.h"
#include "Platform/PlatformText.h"
#include "Textloom/CharFilters.h"
#include "Textloom/CharSet.h"
#include "Textloom/HtmlClean.h"
#include "Textloom/HtmlScan.h"

namespace Textloom {
namespace {

using Bytewell::PAnsiChar;

// The contents of the first element of the name, from the start of Html.
AnsiString FirstElementContents(const AnsiString& Html, const AnsiString& Name) {
  PAnsiChar P(Html);
  AnsiString StartTag;
  return HTMLExtractTagContents(P, StartTag, Name);
}

// The first "ul" list, else the first "ol" list, else the whole text.
AnsiString ListText(const AnsiString& Html) {
  AnsiString Text = FirstElementContents(Html, "ul");
  if (Text.IsEmpty()) Text = FirstElementContents(Html, "ol");
  if (Text.IsEmpty()) Text = Html;
  return Text;
}

AnsiString CleanHeader(const AnsiString& Header) {
  const UnicodeString Trimmed = Platform::Trim(ReplaceControlWithSpace(Header).ASString());
  return AnsiString(Platform::StringReplace(Trimmed, u"  ", u" ", {Platform::rfReplaceAll}));
}

}  // namespace

TArrayOfAnsiStrings HTMLBrArray(const AnsiString& Html) {
  if (Html.IsEmpty()) return TArrayOfAnsiStrings();
  const AnsiString Text(TrimWthAll(ListText(Html).ASString(), TSysCharSet{'<', '>'}));
  std::vector<AnsiString> Items;
  PAnsiChar P(Text);
  while (!P.IsNil() && P[0] != 0) Items.push_back(HTMLExtractToNextTagByType(P, "br"));
  return TArrayOfAnsiStrings(std::move(Items));
}

TArrayOfAnsiStrings HTMLListItemArray(const AnsiString& Html) {
  if (Html.IsEmpty()) return TArrayOfAnsiStrings();
  const AnsiString Text = ListText(Html);
  std::vector<AnsiString> Items;
  PAnsiChar P(Text);
  AnsiString StartTag;
  for (;;) {
    AnsiString Item = HTMLExtractTagContents(P, StartTag, "li");
    if (Item.IsEmpty()) break;
    Items.push_back(std::move(Item));
  }
  return TArrayOfAnsiStrings(std::move(Items));
}

TArrayOfAnsiStrings HtmlExtractHeaders(const AnsiString& Html, AnsiChar Level, bool Clean) {
  if (Html.IsEmpty()) return TArrayOfAnsiStrings();
  const AnsiString Name = AnsiString("h") + Level;
  std::vector<AnsiString> Items;
  PAnsiChar P(Html);
  AnsiString StartTag;
  // Each round moves the cursor past a start tag or makes it nil, so the loop ends.
  while (!P.IsNil()) {
    AnsiString Header = HTMLExtractTagContents(P, StartTag, Name);
    if (Header.IsEmpty()) continue;
    Header = ReplaceSpecialHTMLChars(ReplaceBreakWithCR(Header));
    if (Clean) Header = CleanHeader(Header);
    Items.push_back(std::move(Header));
  }
  return TArrayOfAnsiStrings(std::move(Items));
}

}  // namespace Textloom
