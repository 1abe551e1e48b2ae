#pragma once
// The binary search and the quick sort of the string lists (TStringList, and the
// string-pointer list of the collections). Both work on positions only, through callables, so
// each list keeps its own storage, its own comparison rule and its own way of exchanging two
// items, while the order they give, and where an equal item goes, stay the same for all of them.
// Neither throws unless a callable does.

namespace Platform {

// Binary search of Count items kept in ascending order. CompareAt(I) compares item I with the
// value sought: negative, 0 or positive. Index receives the position of an equal item, or the
// position where the value would be inserted to keep the order. With FirstOfEquals (a list
// that accepts duplicates) the search goes on to the first of several equal items, so an insert
// there puts the new item in front of those equal to it; without, it stops at the first equal
// item it meets. Returns whether an equal item was found.
template <typename TCompareAt>
bool FindInSorted(int Count, bool FirstOfEquals, const TCompareAt& CompareAt, int& Index) {
  bool Found = false;
  int L = 0;
  int H = Count - 1;
  while (L <= H) {
    const int I = L + (H - L) / 2;
    const int C = CompareAt(I);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Found = true;
        if (!FirstOfEquals) L = I;
      }
    }
  }
  Index = L;
  return Found;
}

// Sorts the items at positions L..R in place. Compare(I, J) compares the items at positions I
// and J: negative, 0 or positive; Exchange(I, J) swaps them. Not stable.
//
// Items are compared by position, so the pivot position follows its item through the swaps.
// The bounds on the two scans never bind for a consistent comparison; they keep an
// inconsistent one from walking off the list.
template <typename TCompare, typename TExchange>
void QuickSortItems(int L, int R, const TCompare& Compare, const TExchange& Exchange) {
  int I;
  do {
    I = L;
    int J = R;
    int P = L + (R - L) / 2;
    do {
      while (I < R && Compare(I, P) < 0) ++I;
      while (J > L && Compare(J, P) > 0) --J;
      if (I <= J) {
        if (I != J) Exchange(I, J);
        if (P == I) {
          P = J;
        } else if (P == J) {
          P = I;
        }
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSortItems(L, J, Compare, Exchange);
    L = I;
  } while (I < R);
}

}  // namespace Platform
