#pragma once
// Progress: how long work (scans, copies, packs) reports how far it is and learns whether the
// user wants it stopped. The work owns the calls: Start once, Position as it goes, StopAsked
// between steps, Finish at the end (also when it stops early).
//
// RecordingProgress is the headless stand-in: it records what it was told and asks to stop
// once a chosen position is reached. The Qt adapter shows a modal progress dialog whose
// Cancel button is the "stop" answer.
// GUI thread only.

#include <cstdint>
#include <vector>

#include "Platform/PlatformText.h"

namespace UiSeam {

using Platform::UnicodeString;

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Start(const UnicodeString& Text, std::int64_t Total) = 0;
  virtual void Position(std::int64_t Value) = 0;
  virtual bool StopAsked() = 0;
  virtual void Finish() = 0;
};

class RecordingProgress : public Progress {
 public:
  // Asks to stop once a position of at least Value has been reported; -1 never asks.
  void StopAt(std::int64_t Value) { FStopAt = Value; }

  void Start(const UnicodeString& Text, std::int64_t Total) override;
  void Position(std::int64_t Value) override { FPositions.push_back(Value); }
  bool StopAsked() override;
  void Finish() override { ++FFinished; }

  const UnicodeString& Text() const { return FText; }
  std::int64_t Total() const { return FTotal; }
  const std::vector<std::int64_t>& Positions() const { return FPositions; }
  int Started() const { return FStarted; }
  int Finished() const { return FFinished; }

 private:
  UnicodeString FText;
  std::int64_t FTotal = 0;
  std::int64_t FStopAt = -1;
  std::vector<std::int64_t> FPositions;
  int FStarted = 0;
  int FFinished = 0;
};

}  // namespace UiSeam
