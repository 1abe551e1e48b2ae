// The placement record's stored form (drawn in TKvDbNmAddFormSvObj.h) and the reopening of
// its form.

#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"

#include <algorithm>

#include "KVDbGeneralObj/TKvDbNmAddBase.h"
#include "KVFormsUtil/TApplicationFormUtil.h"
#include "Keepsake/StreamIO.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace KVDbGeneralObj {

namespace {

// Places are written as the low 16 bits, whatever their sign.
std::uint16_t Word16(int Value) { return static_cast<std::uint16_t>(Value); }

// Moves [Start, Start + Length) into [AreaStart, AreaStart + AreaLength), shrinking it first
// when it is longer.
void FitSpan(int& Start, int& Length, int AreaStart, int AreaLength) {
  // The length is cut first, so that the upper bound in the next line cannot fall below AreaStart,
  // which std::clamp requires. In an area from 0 to 1920, a span at 1800 of length 400 keeps its
  // length and moves to 1520.
  Length = std::clamp(Length, 0, AreaLength);
  Start = std::clamp(Start, AreaStart, AreaStart + AreaLength - Length);
}

}  // namespace

TKvDbNmAddFormSvObj::TKvDbNmAddFormSvObj(Platform::TObject* IntOwnerList,
                                         Platform::TObject* IntOwner)
    : TKVPersistFileObject(IntOwnerList, IntOwner) {}

void TKvDbNmAddFormSvObj::SetPlace(std::uint16_t ATop, std::uint16_t ALeft, std::uint16_t AWidth,
                                   std::uint16_t AHeight) {
  FTop = ATop;
  FLeft = ALeft;
  FWidth = AWidth;
  FHeight = AHeight;
}

void TKvDbNmAddFormSvObj::Store(Platform::TStream& S) {
  // An attached form overrides the kept words; without one, the words from Load or SetPlace are
  // written again unchanged.
  if (FForm != nullptr) {
    const KVFormsUtil::TFormRect Bounds = FForm->Bounds();
    SetPlace(Word16(Bounds.Top), Word16(Bounds.Left), Word16(Bounds.Width), Word16(Bounds.Height));
  }
  TKVPersistFileObject::Store(S);
  Keepsake::WriteWord(S, FTop);
  Keepsake::WriteWord(S, FLeft);
  Keepsake::WriteWord(S, FWidth);
  Keepsake::WriteWord(S, FHeight);
  Keepsake::WriteInt32(S, FParentObjIndex);
}

void TKvDbNmAddFormSvObj::Load(Platform::TStream& S) {
  // The reads mirror Store step by step, base part first. Changing the order or a width on one
  // side alone would shift the fields that follow in records already stored.
  TKVPersistFileObject::Load(S);
  FTop = Keepsake::ReadWord(S);
  FLeft = Keepsake::ReadWord(S);
  FWidth = Keepsake::ReadWord(S);
  FHeight = Keepsake::ReadWord(S);
  FParentObjIndex = Keepsake::ReadInt32(S);
}

KVFormsUtil::TFormRect RestoredFormPlace(std::uint16_t ATop, std::uint16_t ALeft,
                                         std::uint16_t AWidth, std::uint16_t AHeight,
                                         const KVFormsUtil::TFormRect& AScreen) {
  // The rectangle takes left before top, the reverse of the parameters. Only the corner is read as
  // signed, so 65526 becomes -10 again; width and height stay unsigned.
  KVFormsUtil::TFormRect Place{static_cast<std::int16_t>(ALeft), static_cast<std::int16_t>(ATop),
                               AWidth, AHeight};
  // With no area to fit into, the size is kept and only a negative corner moves: a left of -10
  // becomes 0, while 300 stays.
  if (AScreen.Width <= 0 || AScreen.Height <= 0) {
    Place.Left = std::max(0, Place.Left);
    Place.Top = std::max(0, Place.Top);
    return Place;
  }
  FitSpan(Place.Left, Place.Width, AScreen.Left, AScreen.Width);
  FitSpan(Place.Top, Place.Height, AScreen.Top, AScreen.Height);
  return Place;
}

void TKvDbNmAddFormSvObj::LoadForm(Sharevault::TKVMultiUserDBObjectFile* ADb) {
  // Cleared before the checks, so that an early return leaves no form from a previous call for
  // Store to read its place from.
  FForm = nullptr;
  if (ADb == nullptr) return;
  // The cast gives null both for a missing object and for one of another class, so an index that
  // no longer leads to a fitting object ends the reopening quietly.
  auto* Parent = dynamic_cast<TKvDbNmAddBase*>(ADb->ReadFileObjectByIndex(FParentObjIndex));
  if (Parent == nullptr) return;
  FParentObj = Parent;
  KvDbGeneralBaseObjs::TKvBaseForm* Form = Parent->NonModalEditForm();
  if (Form == nullptr) return;
  KVFormsUtil::TFormsHost* Host = KVFormsUtil::InstalledFormsHost();
  const KVFormsUtil::TFormRect Place =
      RestoredFormPlace(FTop, FLeft, FWidth, FHeight,
                        Host != nullptr ? Host->ScreenArea() : KVFormsUtil::TFormRect{});
  // The place is set before the form is shown, so it does not first appear elsewhere and then
  // jump.
  Form->SetTop(Place.Top);
  Form->SetLeft(Place.Left);
  Form->SetWidth(Place.Width);
  Form->SetHeight(Place.Height);
  FForm = Form;
  // A form shows itself only with a database to work on.
  Form->SetDbLink(ADb);
  Form->ShowNonModal();
}

}  // namespace KVDbGeneralObj
