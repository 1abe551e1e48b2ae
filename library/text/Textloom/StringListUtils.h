#pragma once
// Small routines over the run-time layer's string lists: a sort comparison in character-code
// order, wrapping long items at separator characters, copying strings without their objects,
// and trimming blank lines off both ends of a list.
// Stateless; a list is used by one thread at a time. Index errors of the lists pass through
// (Platform::EStringListError); nothing else is raised.

#include <cstdint>

#include "Platform/TObject.h"
#include "Platform/TStringList.h"
#include "Platform/TStrings.h"
#include "Textloom/CharSet.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

// Compares items Index1 and Index2 of List code unit by code unit, then by length (negative,
// 0 or positive): a TStringList custom sort that puts every capital before every small letter.
int ListCompareAsciiOrder(Platform::TStringList& List, int Index1, int Index2);

// Rewrites the list so that no item is longer than MaxLength where it can be helped: a long item
// is cut just before a separator that stands at most one place past MaxLength (the separator
// starts the next piece), else at exactly MaxLength; the first character of a piece is never a
// break point. The items' objects are dropped. A MaxLength of 0 wraps nothing (the items stay
// as they are, without their objects): no piece could be cut from an item.
void WrapListText(Platform::TStrings& List, const TSysCharSet& Separators, std::uint8_t MaxLength);

// Appends every string of Source, without its object, to Destination when that is a TStrings;
// Destination is not cleared first. Nothing happens for a nullptr Source, a nullptr
// Destination, or a Destination of another class.
void CopyStringsOnly(Platform::TObject* Destination, const Platform::TStrings* Source);

// Deletes the blank items (empty after Platform::Trim) at the start and the end of the list;
// blank items between others stay. A list of blank items only becomes empty.
void TrimLeadingAndTrailingBlankLines(Platform::TStrings& List);

}  // namespace Textloom
