#include "Textloom/ShortenFileName.h"

#include <cstdlib>
#include <vector>

#include "Rowmill/ArrayTokenizers.h"

namespace Textloom {
namespace {

// The path's parts with one "chopped" flag each, and the count of characters still to go.
class TShortening {
 public:
  TShortening(std::vector<UnicodeString> Parts, int Excess)
      : FParts(std::move(Parts)), FChopped(FParts.size(), false), FExcess(Excess) {}

  int Last() const { return static_cast<int>(FParts.size()) - 1; }
  int Excess() const { return FExcess; }
  void SetExcess(int Excess) { FExcess = Excess; }
  int LengthOf(int Part) const { return static_cast<int>(FParts[Part].size()); }

  // Takes the excess out of one part, from its end or its start. A part shorter than the excess
  // goes entirely and its separator with it; otherwise the part gives up what is left of the
  // excess, and the file name, cut from its start, one more: the separator before it, which
  // the marker's full stop stands in for. So the file name loses its first character even when
  // no excess is left; the part counts as chopped only when something was left to take.
  void Chop(int Part, bool FromEnd) {
    if (FExcess >= 1) FChopped[Part] = true;
    UnicodeString& Text = FParts[Part];
    const int Length = static_cast<int>(Text.size());
    if (Length < FExcess) {
      Text.clear();
      FExcess -= Length + 1;
      return;
    }
    if (FromEnd) {
      Text.resize(static_cast<std::size_t>(Length - FExcess));
    } else {
      const int Drop = FExcess + (Part == Last() ? 1 : 0);
      Text.erase(0, static_cast<std::size_t>(std::min(Drop, Length)));
    }
    FExcess = 0;
  }

  void Empty(int Part) {
    FParts[Part].clear();
    FChopped[Part] = true;
  }

  // The parts joined again; each run of emptied parts becomes one marker.
  UnicodeString Join(WideChar Separator) const {
    UnicodeString Result;
    for (int K = 0; K < Last(); ++K) {
      const UnicodeString& Part = FParts[K];
      if (!FParts[K + 1].empty()) {
        if (!Part.empty())
          Result += Part + Separator;
        else
          Result += FChopped[K + 1] ? UnicodeString(u".") : UnicodeString(1, Separator);
      } else {
        if (!Part.empty()) Result += FChopped[K] ? Part : Part + Separator;
        if (Result.find(u"....") == UnicodeString::npos) Result += FChopped[K] ? u"....." : u"....";
      }
    }
    return Result + FParts[Last()];
  }

 private:
  std::vector<UnicodeString> FParts;
  std::vector<bool> FChopped;
  int FExcess;
};

}  // namespace

UnicodeString ShortenFileName(const UnicodeString& Path, int MaxLength) {
  const WideChar Separator = Path.find(u'\\') != UnicodeString::npos ? u'\\' : u'/';
  const int Length = static_cast<int>(Path.size());
  if (Length <= MaxLength) return Path;
  UnicodeString Work = Path;
  // The "\\" of a network path is kept out of the split as "||".
  const bool Network = Work.find(u"\\\\") != UnicodeString::npos;
  if (Network) {
    for (std::size_t At = Work.find(u"\\\\"); At != UnicodeString::npos;
         At = Work.find(u"\\\\", At + 2))
      Work.replace(At, 2, u"||");
  }
  // Five: room for the marker and its separator.
  const long long Wanted = static_cast<long long>(Length) - MaxLength + 5;
  if (Wanted > Length + 5) return Path;  // a maximum below 0 cannot be met
  const Rowmill::TArrayOfUnicodeStrings Split =
      Rowmill::GetArrayFromString(Work, Separator, false, /*Trim=*/true, /*SkipBlank=*/false);
  std::vector<UnicodeString> Parts(Split.begin(), Split.end());
  const bool Leading = !Parts.empty() && Parts.front().empty();
  if (Leading) Parts.erase(Parts.begin());
  if (Parts.empty()) return Path;  // nothing but separators and blanks

  TShortening S(std::move(Parts), static_cast<int>(Wanted));
  const int Last = S.Last();
  const int Mid = Last / 2;
  // Middle out; the first part and the file name are kept here.
  for (int I = 0; I < Mid && S.Excess() > 0; ++I) {
    S.Chop(Mid - I, /*FromEnd=*/true);
    if (S.Excess() >= 1 && I >= 1) S.Chop(Mid + I, /*FromEnd=*/false);
  }
  // A path of one part has no folder before its file name.
  if (S.Excess() >= 1 && Last >= 1) S.Chop(Last - 1, /*FromEnd=*/false);
  if (S.Excess() >= 1) {
    const int E = S.Excess();
    const int A = S.LengthOf(0);
    const int B = S.LengthOf(Last);
    if (std::abs(A - B) > 3 * E) {
      if (A < B)
        S.Chop(Last, /*FromEnd=*/false);
      else
        S.Chop(0, /*FromEnd=*/true);
    } else if (A > 2 * E) {
      S.Chop(0, /*FromEnd=*/true);
    } else {
      const int H = A / 2;
      const int E2 = E - H;
      if (B - E2 > 7) {
        S.SetExcess(H);
        S.Chop(0, /*FromEnd=*/true);
        S.SetExcess(E2);
        S.Chop(Last, /*FromEnd=*/false);
      } else if (E - A < 9) {
        return Path;
      } else {
        S.Empty(0);
        S.SetExcess(E - A);
        S.Chop(Last, /*FromEnd=*/false);
      }
    }
  }

  UnicodeString Result = S.Join(Separator);
  if (Network)
    for (WideChar& C : Result)
      if (C == u'|') C = u'\\';
  if (Leading) Result.insert(0, 1, Separator);
  return Result;
}

}  // namespace Textloom
