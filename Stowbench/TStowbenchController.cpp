// The main window's handlers: show and close, opening a database, the prime-index reset, the
// allocation table, the log and the object views. The backup copy is in BackupCopy.cpp.

#include "Stowbench/TStowbenchController.h"

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbNames.h"
#include "Stowbench/ControllerScopes.h"
#include "Stowbench/StowbenchTexts.h"
#include "UiSeam/UiServices.h"

namespace Stowbench {
namespace {

using Sharevault::FromPlatformName;
using Sharevault::ToPlatformName;

// A whole number as the entry dialog checked it (an optional sign, then digits); nothing for
// any other text or a value beyond 64 bits.
std::optional<std::int64_t> WholeNumber(const UnicodeString& Text) {
  std::size_t At = 0;
  while (At < Text.size() && Text[At] == u' ') ++At;
  const bool Negative = At < Text.size() && Text[At] == u'-';
  if (At < Text.size() && (Text[At] == u'-' || Text[At] == u'+')) ++At;
  if (At == Text.size()) return std::nullopt;
  std::int64_t Value = 0;
  for (; At < Text.size() && Text[At] != u' '; ++At) {
    if (Text[At] < u'0' || Text[At] > u'9') return std::nullopt;
    if (Value > (INT64_MAX - 9) / 10) return std::nullopt;
    Value = Value * 10 + (Text[At] - u'0');
  }
  return Negative ? -Value : Value;
}

}  // namespace

const UnicodeString TStowbenchController::OpenFilter = u"DbaseFiles *.vbd|*.vdb;*.VDB";
const UnicodeString TStowbenchController::BackupFilter = u"DbaseFiles *.vdb|*.vdb;*.VDB";

TStowbenchController::TStowbenchController(TStowbenchView& View)
    : FView(View), FReader(std::make_unique<TStowbenchReader>(AnsiString())) {}

int TStowbenchController::Message(const UnicodeString& Text, UiSeam::TMsgDlgType Type,
                                  UiSeam::TMsgDlgButtons Buttons) {
  return UiSeam::Ui().Messages->Show(UiSeam::Ui().ApplicationTitle, Text, Type, Buttons);
}

void TStowbenchController::FormShow() {
  FConfig.ReadSettings(*UiSeam::Ui().Store);
  FView.SetPlace(FConfig.Form);
  if (!FConfig.SizeStored) FView.UseFirstStartSize();
}

void TStowbenchController::FormClose() {
  FConfig.WriteSettings(*UiSeam::Ui().Store, FView.Place());
}

void TStowbenchController::BtnOpenDbClick() {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  UiSeam::TFileDialogRequest Request;
  Request.InitialDir = FConfig.DbaseDir;
  Request.Filter = OpenFilter;
  UnicodeString Chosen;
  if (!UiSeam::Ui().Files->OpenFile(Request, Chosen)) return;
  // The base name: the chosen data file without its 4-character extension.
  const UnicodeString Base = Chosen.size() > 4 ? Chosen.substr(0, Chosen.size() - 4) : u"";
  FReader = std::make_unique<TStowbenchReader>(FromPlatformName(Base));
  FView.SetPanelVisible(false);
  RunThenUndo(
      [&] {
        TProgressFeed Feed(FView, *FReader, u"Reading " + Chosen);
        FReader->LoadAll();
      },
      [&] {
        FView.ShowReader(*FReader);
        FView.SetPanelVisible(true);
      });
  FConfig.DbaseDir = Platform::ExtractFilePath(Chosen);
}

void TStowbenchController::BtnPrimeIndexReBuildClick() {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  const AnsiString& Base = FReader->BaseName();
  if (Base.IsEmpty()) return;
  const AnsiString Index = Sharevault::ExistingDbFile(Base + ".VIX");
  if (Index.IsEmpty()) return;
  const UnicodeString BaseText = ToPlatformName(Base);
  const int Answer = Message(u"Do You really Want to Clear and Rebuild indexs for " + BaseText,
                             UiSeam::mtWarning, {UiSeam::mbYes, UiSeam::mbNo, UiSeam::mbCancel});
  if (Answer != UiSeam::idYes) return;
  // The rename fails while any process has the database open (it holds the prime index open)
  // and never replaces an index set aside before, in whatever letter case it lies.
  const AnsiString Aside = Base + ".VIB";
  const bool Moved = !Sharevault::DbFileExists(Aside) &&
                     Platform::RenameFile(ToPlatformName(Index), ToPlatformName(Aside));
  if (!Moved) {
    Message(u"Unable to Clear Index File for " + BaseText + u" Check for other Users",
            UiSeam::mtError, {UiSeam::mbOK});
  }
  FReader->ClearDisplays();
  FView.SetDataMemoVisible(false);
  RunThenUndo(
      [&] {
        TProgressFeed Feed(FView, *FReader, u"Reading " + BaseText);
        FReader->ScanDataFile();
        FReader->LoadPrimeIndex();
      },
      [&] {
        FView.ShowReader(*FReader);
        FView.SetDataMemoVisible(true);
      });
}

void TStowbenchController::BtnViewAllocTableClick() {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  TAllocTableView Table;
  Table.Caption = ToPlatformName(FReader->BaseName());
  Table.Header = u"Allocation:Total Blks:Used Blks:Empty Blks";
  Table.Rows = FReader->AllocationTable();
  Table.TotalsLabel = u"Totals";
  FView.ShowAllocTable(Table);
}

void TStowbenchController::BtnViewLogClick() {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  if (FReader->BaseName().IsEmpty()) return;
  const UnicodeString Log = ToPlatformName(Sharevault::ResolveDbFile(FReader->BaseName() + ".log"));
  if (!Platform::FileExists(Log)) {
    Message(u"The database has no log yet: " + Log, UiSeam::mtInformation, {UiSeam::mbOK});
    return;
  }
  bool Started = false;
  try {
    Started = UiSeam::Ui().Editor->ShowFile(Log);
  } catch (const Platform::Exception&) {
    // No editor could be started (none installed, no desktop): the log shows here instead.
  }
  if (Started) return;
  TObjectTextView View;
  View.Title = u"Log " + Log;
  View.Labels = {Log};
  {
    Platform::TFileStream File(Log, Platform::fmOpenRead | Platform::fmShareDenyNone);
    std::string Bytes(static_cast<std::size_t>(File.Size()), '\0');
    File.ReadBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    // The log ends its lines with CR LF or LF CR: each shows as one line.
    std::erase(Bytes, '\r');
    View.Text = Platform::Utf8ToUnicode(Bytes);
  }
  FView.ShowObjectText(View);
}

void TStowbenchController::ObjectbyId1Click() {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  UnicodeString Entry;
  if (!FView.AskNumber(u"Retrieve By PCID", u"PCID of Required Object", Entry)) return;
  const std::optional<std::int64_t> N = WholeNumber(Entry);
  if (!N || *N <= 0 || *N > INT32_MAX) return;
  const auto Id = static_cast<std::int32_t>(*N);
  if (auto Text = FReader->ShowObjectText(u"Object From PCID::" + Num(Id), Id))
    FView.ShowObjectText(*Text);
  if (auto Object = FReader->ShowObjectById(Id)) FView.ShowObjectData(*Object);
}

void TStowbenchController::ObjectbyLocation1Click() {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  UnicodeString Entry;
  if (!FView.AskNumber(u"Retrieve By PCID", u"PCID of Required Object", Entry)) return;
  const std::optional<std::int64_t> Location = WholeNumber(Entry);
  if (!Location) return;
  if (auto Object = FReader->ShowObjectAtLocation(std::nullopt, *Location))
    FView.ShowObjectData(*Object);
}

void TStowbenchController::MemoSecIndexDblClick(std::size_t Tab, std::size_t Line) {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  const std::vector<TTextTab>& Tabs = FReader->SecIndexTabs();
  if (Tab >= Tabs.size() || Line >= Tabs[Tab].Lines.size()) return;
  // The memo's text with the caret at the start of the clicked line: wherever on the line the
  // click fell, the line's own key and number are read, never the next line's number.
  UnicodeString Text;
  std::int64_t Caret = 0;
  for (std::size_t I = 0; I < Tabs[Tab].Lines.size(); ++I) {
    if (I == Line) Caret = static_cast<std::int64_t>(Text.size());
    Text += Tabs[Tab].Lines[I] + u"\r\n";
  }
  const std::optional<TSecIndexPick> Pick = ParseSecIndexLine(Text, Caret);
  if (!Pick || Pick->ObjectNo <= 0) return;
  if (auto View = FReader->ShowObjectText(Pick->Key, Pick->ObjectNo)) FView.ShowObjectText(*View);
}

}  // namespace Stowbench
