#pragma once
// Text helpers of the engine benchmarks' tables, shared by engine_compare and user_day: a
// number formatted into a cell, a cell padded to a column's width (counting characters, not
// bytes), the median of a set of figures, and the platform counter's calls per operation as
// one line by kind.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/SystemCallCounter.h"

namespace EngineCompare {

// Value through a printf pattern with one floating-point conversion ("%.2f").
std::string Format(const char* Pattern, double Value);
// Text followed by blanks up to Width characters ("µ" counts once), or by one blank when it is
// as wide or wider.
std::string Pad(const std::string& Text, std::size_t Width);
// The middle figure (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> Values);
// "13.51 total   4.15 pread  3.10 pwrite ...": Calls divided by Ops, kinds never made left out.
std::string CallsPerOperation(const Platform::TSystemCallCounts& Calls, std::int64_t Ops);

}  // namespace EngineCompare
