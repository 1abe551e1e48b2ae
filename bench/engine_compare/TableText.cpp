/*
 * Formats figures and aligned cells for the benchmark tables; CallsPerOperation builds its line
 * from Format and Pad.
 */
#include "TableText.h"

#include <algorithm>
#include <cstdio>

namespace EngineCompare {

std::string Format(const char* Pattern, double Value) {
  char Text[64];
  // Text beyond 63 characters is cut off, not written past the buffer.
  std::snprintf(Text, sizeof Text, Pattern, Value);
  return Text;
}

std::string Pad(const std::string& Text, std::size_t Width) {
  // Column widths count characters; "µ" is two bytes.
  std::size_t Shown = 0;
  // UTF-8 continuation bytes have the top bits 10 and are not counted, so "µs" is three bytes but
  // two characters, and a width of 5 adds three blanks.
  for (char C : Text) Shown += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  return Shown >= Width ? Text + " " : Text + std::string(Width - Shown, ' ');
}

double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  // Values is a copy, so sorting leaves the caller's order of runs alone.
  std::sort(Values.begin(), Values.end());
  const std::size_t M = Values.size() / 2;
  return Values.size() % 2 == 1 ? Values[M] : (Values[M - 1] + Values[M]) / 2;
}

std::string CallsPerOperation(const Platform::TSystemCallCounts& Calls, std::int64_t Ops) {
  if (Ops <= 0) return std::string();
  std::string Line = Pad(Format("%.2f total", double(Calls.Total()) / Ops), 14);
  for (std::size_t K = 0; K < Platform::SystemCallKinds; ++K) {
    if (Calls.Calls[K] == 0) continue;
    Line += Format("%.2f ", double(Calls.Calls[K]) / Ops) +
            Platform::SystemCallName(static_cast<Platform::TSystemCall>(K)) + "  ";
  }
  return Line;
}

}  // namespace EngineCompare
