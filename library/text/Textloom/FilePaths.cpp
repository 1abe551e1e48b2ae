#include "Textloom/FilePaths.h"

#include "Platform/FileServices.h"

namespace Textloom {
namespace {

constexpr WideChar Backslash = u'\\';
constexpr WideChar Slash = u'/';

bool Contains(const UnicodeString& Text, std::u16string_view Part) {
  return Text.find(Part) != UnicodeString::npos;
}

bool StartsWith(const UnicodeString& Text, std::u16string_view Part) {
  return Text.compare(0, Part.size(), Part) == 0;
}

UnicodeString Step(WideChar Separator, std::u16string_view Dots) {
  return UnicodeString(1, Separator) + UnicodeString(Dots) + UnicodeString(1, Separator);
}

UnicodeString Fold(const UnicodeString& Path, WideChar Separator);

// The join of ConcatToFullFileName. With KeepRelative a fold that would put a relative joined
// path at the root is not made; the folds inside FoldUpDirectory join without it, so that the
// fold the caller asked for goes all the way.
UnicodeString Join(const UnicodeString& Folder, const UnicodeString& Name, bool KeepRelative) {
  if (Folder.empty() || Contains(Name, u":\\") || Contains(Name, u"\\\\")) return Name;
  WideChar Separator = Backslash;
  UnicodeString Result;
  if (Name.empty()) {
    Result = Folder;
  } else {
    UnicodeString Rest = Name;
    if (!Contains(Folder, u"\\") && (Contains(Folder, u"/") || Contains(Name, u"/"))) {
      Separator = Slash;
      for (WideChar& C : Rest)
        if (C == Backslash) C = Slash;
    }
    if (Folder.back() == Separator) {
      // The whole rest of the name: a name is never cut short.
      Result = Folder + (Rest.front() == Separator ? Rest.substr(1) : Rest);
    } else {
      Result = Rest.front() == Separator ? Folder + Rest : Folder + Separator + Rest;
    }
  }
  if (Contains(Result, Step(Separator, u"..")) || Contains(Result, Step(Separator, u"."))) {
    const UnicodeString Folded = Fold(Result, Separator);
    if (KeepRelative && Result.front() != Separator && !Folded.empty() &&
        Folded.front() == Separator)
      return Result;
    return Folded;
  }
  return Result;
}

UnicodeString Fold(const UnicodeString& Path, WideChar Separator) {
  const UnicodeString Up = Step(Separator, u"..");
  std::size_t At = Path.find(Up);
  if (At != UnicodeString::npos) {
    const UnicodeString Before = Path.substr(0, At);
    const UnicodeString After = Path.substr(At + Up.size());
    const std::size_t Cut = Before.rfind(Separator);
    if (Cut == UnicodeString::npos) return Separator + After;
    return Join(Before.substr(0, Cut) + Separator, After, /*KeepRelative=*/false);
  }
  const UnicodeString Here = Step(Separator, u".");
  At = Path.find(Here);
  if (At != UnicodeString::npos) return Path.substr(0, At + 1) + Path.substr(At + Here.size());
  return Path;
}

// Takes the last folder off Base at Separator; a base at the root stays at the root.
void CutLastFolder(UnicodeString& Base, WideChar Separator) {
  const std::size_t Cut = Base.rfind(Separator);
  if (Cut == UnicodeString::npos) return;
  Base.resize(Cut == 0 ? 1 : Cut);
}

bool IsFriendly(WideChar C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') ||
         C == u'-' || C == u'.' || C == u'_';
}

bool StartsRelative(const UnicodeString& Name, std::u16string_view Dot) {
  const std::size_t At = Name.find(Dot);
  return At == 0 || At == 1;
}

}  // namespace

UnicodeString ConcatToFullFileName(const UnicodeString& Folder, const UnicodeString& Name) {
  return Join(Folder, Name, /*KeepRelative=*/true);
}

UnicodeString FoldUpDirectory(const UnicodeString& Path, WideChar Separator) {
  return Fold(Path, Separator);
}

UnicodeString FileRelativePathBuild(const UnicodeString& BaseFolder, const UnicodeString& Name) {
  if (!StartsRelative(Name, u".\\") && !StartsRelative(Name, u"./"))
    return ConcatToFullFileName(BaseFolder, Name);
  UnicodeString Base = Platform::ExpandFileName(BaseFolder);
  // The trailing separator goes, but the root itself stays the root.
  if (Base.size() > 1 && (Base.back() == Backslash || Base.back() == Slash)) Base.pop_back();
  UnicodeString Rest = Name;
  while (StartsWith(Rest, u"..\\")) {
    CutLastFolder(Base, Backslash);
    Rest.erase(0, 3);
  }
  while (StartsWith(Rest, u"../")) {
    CutLastFolder(Base, Slash);
    Rest.erase(0, 3);
  }
  if (StartsWith(Rest, u".\\") || StartsWith(Rest, u"./")) Rest.erase(0, 2);
  return ConcatToFullFileName(Base, Rest);
}

UnicodeString FileNameFriendly(const UnicodeString& Name, WideChar Replacement) {
  UnicodeString Result = Name;
  for (WideChar& C : Result)
    if (!IsFriendly(C)) C = Replacement;
  return Result;
}

UnicodeString ExtractFileNameWeb(const UnicodeString& Text) {
  const std::size_t Last = Text.find_last_of(u"\\:/?=");
  return Last == UnicodeString::npos ? Text : Text.substr(Last + 1);
}

}  // namespace Textloom
