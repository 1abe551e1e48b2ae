#pragma once
// The text view of a record found by its object number or data offset: the record's header
// values as labels, its data as readable text and as hex. The window shows a record this way
// until the object analyser takes its place. Pure function: any thread; no throws.

#include "Stowbench/TStowbenchReader.h"

namespace Stowbench {

TObjectTextView ObjectDataTextView(const TObjectAtLocation& Object);

}  // namespace Stowbench
