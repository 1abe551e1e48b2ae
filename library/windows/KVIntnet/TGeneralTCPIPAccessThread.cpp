#include "KVIntnet/TGeneralTCPIPAccessThread.h"

#include <chrono>

#include "KVIntnet/TKVClientSocket.h"
#include "KVIntnet/WinSockErrorText.h"
#include "Platform/DebugOutput.h"
#include "Platform/Exception.h"
#include "Platform/MonotonicClock.h"
#include "Platform/PlatformText.h"

namespace KVIntnet {

namespace {

using Platform::Exception;
using Platform::TWaitResult;
using namespace std::chrono_literals;

const char* const CrLf = "\r\n";
// How long a connect may take before it counts as failed.
constexpr int ConnectTimeoutMs = 5000;
// How long OpenChannel waits for the worker's signal.
constexpr std::uint32_t OpenWaitMs = 10000;
// How long Close waits for the worker to have closed the socket.
constexpr auto CloseWait = 10s;

std::string SocketText(const std::error_code& Error) {
  return WinSockErrorText(WinSockCodeOf(Error)).ToStdString();
}

}  // namespace

TGeneralTCPIPAccessThread::TGeneralTCPIPAccessThread(bool AProbe, int ASecondsToWait,
                                                     int AReadWaitMs, const AnsiString& AError)
    : FProbe(AProbe),
      FSecondsToWait(ASecondsToWait),
      FReadWaitMs(AReadWaitMs),
      FError(AError.ToStdString()) {
  FThread = std::thread([this] { Execute(); });
  // The worker starts its work by clearing the texts (the preset error with them): no caller
  // comes before that, so what a caller reads never depends on how fast the thread started.
  FStarted.WaitFor(60000);
}

TGeneralTCPIPAccessThread::~TGeneralTCPIPAccessThread() {
  {
    const std::lock_guard<std::timed_mutex> Hold(FLock);
    FTerminating = true;
  }
  FEnding = true;
  WakeWorker();
  FThread.join();
}

void TGeneralTCPIPAccessThread::WakeWorker() {
  FInterrupt = true;
  FWake.notify_all();
}

bool TGeneralTCPIPAccessThread::TakeLock(TLock& ALock, int AAttempts, bool AWorker) {
  for (int I = 0; I < AAttempts; ++I) {
    if (AWorker && FEnding) return false;
    // One attempt of about 100 ms, as try_lock_for(100ms) would take, but made of plain
    // try_locks: the timed wait goes through a system call the thread sanitizer of this
    // toolchain does not follow, so it would see every later unlock as one of a free mutex.
    for (int Try = 0; Try < 100; ++Try) {
      if (ALock.try_lock()) return true;
      std::this_thread::sleep_for(1ms);
    }
  }
  return false;
}

TGeneralTCPIPAccessThread::TLock TGeneralTCPIPAccessThread::CallerLock(int AAttempts) {
  TLock Lock(FLock, std::defer_lock);
  if (!TakeLock(Lock, AAttempts, false)) throw Exception("Lock Fail");
  return Lock;
}

std::string TGeneralTCPIPAccessThread::Where() const {
  return FHost + "::" + std::to_string(FPort);
}

void TGeneralTCPIPAccessThread::GatherError(const std::string& AText) {
  FError += AText;
  Platform::OutputDebugString(Platform::Utf8ToUnicode(AText));
}

void TGeneralTCPIPAccessThread::Execute() {
  TLock Lock(FLock, std::defer_lock);
  if (TakeLock(Lock, 20, true)) {
    FResponse.clear();
    FPrevData.clear();
    FError.clear();
    Lock.unlock();
  }
  FStarted.SetEvent();
  while (!FEnding) {
    if (!TakeLock(Lock, 20, true)) {
      // Kept until the lock is had again: the error text is guarded by it.
      FPendingLockErrors += std::string("Lock Error in Execute No 1") + CrLf;
      continue;
    }
    if (FTerminating) break;
    Pass(Lock);
    Lock.unlock();
  }
  if (Lock.owns_lock()) Lock.unlock();
  if (FSocket && FSocket->IsOpen()) FSocket->CloseGracefully();
  {
    const std::lock_guard<std::timed_mutex> Hold(FLock);
    FActive = false;
  }
  FIpWait.SetEvent();
  FChanged.notify_all();
}

void TGeneralTCPIPAccessThread::Pass(TLock& ALock) {
  FInterrupt = false;
  if (!FPendingLockErrors.empty()) {
    GatherError(FPendingLockErrors);
    FPendingLockErrors.clear();
  }
  if (FCloseWanted) {
    ALock.unlock();
    if (FSocket && FSocket->IsOpen()) FSocket->CloseGracefully();
    ALock.lock();
    FActive = false;
    FCloseWanted = false;
    FChanged.notify_all();
    return;
  }

  if (!(FSocket && FSocket->IsOpen())) {
    FActive = false;
    if (FHost.empty() || FPort < 1 || !FOpenWanted) {
      // Nothing to open: wait for a caller (a new host, port or open) or the end.
      FWake.wait_for(ALock, 1000ms, [this] { return FInterrupt || FTerminating; });
      return;
    }
    FOpenWanted = false;
    const std::string Host = FHost;
    const int Port = FPort;
    ALock.unlock();
    if (!FSocket)
      FSocket =
          std::make_unique<TKVClientSocket>(std::to_string(Platform::MonotonicMilliseconds()));
    const std::error_code Error = FSocket->Connect(Host, Port, ConnectTimeoutMs);
    ALock.lock();
    if (Error) {
      // Remembered: the worker does not try again on its own, and a waiting caller learns that
      // the socket did not open.
      FConnectFailed = true;
      GatherError("Activate Error From <" + Host + "::" + std::to_string(Port) +
                  ">::" + SocketText(Error) + CrLf);
      FIpWait.SetEvent();
      return;
    }
    FConnectFailed = false;
    FActive = true;
    if (Host != FHost || Port != FPort) {
      // Moved while connecting: the next pass closes this socket and opens the new place.
      FCloseWanted = true;
      FOpenWanted = true;
      return;
    }
    if (!FProbe) {
      // What the server says on its own at once is taken in; then the opener is told.
      ALock.unlock();
      std::error_code ReadError;
      const std::string Greeting = FSocket->Read(
          100, [this] { return FInterrupt.load(); }, ReadError);
      ALock.lock();
      FResponse += Greeting;
      if (ReadError) FActive = false;
      if (!FQueryWaiting) FIpWait.SetEvent();
      return;
    }
  }

  if (FProbe) {
    FIpWait.SetEvent();
    FWake.wait_for(ALock, 100ms, [this] { return FInterrupt || FTerminating; });
    return;
  }

  const bool Send = FQueryWaiting;
  std::string Query;
  if (Send) {
    FPrevData += FResponse;
    FResponse.clear();
    Query.swap(FQuery);
    FQueryWaiting = false;
  }
  const int ReadWaitMs = FReadWaitMs;
  const std::string Place = Where();
  ALock.unlock();

  std::string Errors;
  if (Send) {
    std::error_code Error;
    const std::size_t Written = FSocket->Write(Query, Error);
    if (Error)
      Errors += "Send Error:" + SocketText(Error) + CrLf;
    else if (Written < Query.size())
      Errors += std::string("Could not Send All Data") + CrLf;
  }
  // The reply is read until it stays quiet for ReadWaitMs, taken in as it comes, so that a
  // caller whose wait runs out has what arrived so far.
  bool Closed = false;
  while (FSocket->IsOpen()) {
    std::error_code Error;
    const std::string Text = FSocket->Read(
        ReadWaitMs, [this] { return FInterrupt.load(); }, Error);
    if (!Text.empty()) {
      const std::lock_guard<std::timed_mutex> Hold(FLock);
      FResponse += Text;
    }
    if (Error) {
      if (!TKVClientSocket::IsEndOfStream(Error))
        Errors += "Error From <" + Place + ">::" + SocketText(Error) + CrLf;
      Closed = true;
      break;
    }
    if (Text.empty() || FInterrupt) break;
  }
  ALock.lock();
  if (!Errors.empty()) GatherError(Errors);
  if (Closed) FActive = false;
  if (!FQueryWaiting) FIpWait.SetEvent();
}

bool TGeneralTCPIPAccessThread::OpenChannel(int APort, const AnsiString& AHost) {
  try {
    {
      TLock Lock = CallerLock(10);
      if (APort != 0 && APort != FPort) {
        FPort = APort;
        if (FActive) FCloseWanted = true;
        FConnectFailed = false;
      }
      if (!AHost.IsEmpty() && AHost.ToStdString() != FHost) {
        FHost = AHost.ToStdString();
        if (FActive) FCloseWanted = true;
        FConnectFailed = false;
      }
      if (FPort < 1 || FHost.empty()) {
        GatherError("Unable to Connect Host:" + FHost + " Port:" + std::to_string(FPort) + CrLf);
        return false;
      }
      if (!FActive || FCloseWanted) FOpenWanted = true;
      FIpWait.ResetEvent();
      WakeWorker();
    }
    switch (FIpWait.WaitFor(OpenWaitMs)) {
      case TWaitResult::wrSignaled: {
        TLock Lock = CallerLock(10);
        return FActive;
      }
      case TWaitResult::wrTimeout: {
        TLock Lock = CallerLock(10);
        FError += std::string("::TimeOut") + CrLf;
        return false;
      }
      default:
        throw Exception("IP Port Signal Error");
    }
  } catch (const Exception& E) {
    throw Exception("TGeneralTCPIPAccessThread.OpenChannel::" + E.Message());
  }
}

bool TGeneralTCPIPAccessThread::QueryChannel(AnsiString& AResponse, AnsiString& AExistingText,
                                             AnsiString& AError, const AnsiString& AQuery,
                                             int APort, const AnsiString& AHost) {
  AResponse = AnsiString();
  AExistingText = AnsiString();
  AError = AnsiString();
  try {
    // Takes the gathered texts; with the lock held.
    const auto Take = [&] {
      AResponse = AnsiString(std::string_view(FResponse));
      AExistingText = AnsiString(std::string_view(FPrevData));
      FResponse.clear();
      FPrevData.clear();
    };
    if (!OpenChannel(APort, AHost)) {
      TLock Lock = CallerLock(30);
      AError = AnsiString(std::string_view(FError));
      FError.clear();
      return false;
    }
    int Waits = 10;
    {
      TLock Lock = CallerLock(30);
      if (FSecondsToWait >= 1) Waits = FSecondsToWait;
      FError.clear();
      FQuery = AQuery.ToStdString();
      FQueryWaiting = !FQuery.empty();
      FIpWait.ResetEvent();
      WakeWorker();
    }
    for (int I = 1; I <= Waits; ++I) {
      switch (FIpWait.WaitFor(1000)) {
        case TWaitResult::wrSignaled: {
          TLock Lock = CallerLock(30);
          Take();
          AError = AnsiString(std::string_view(FError));
          FError.clear();
          return AError.IsEmpty();
        }
        case TWaitResult::wrTimeout:
          if (I == Waits) {
            TLock Lock = CallerLock(30);
            Take();
            AError = AnsiString(std::string_view(FError + "Timeout Error" + CrLf));
            FError.clear();
            return false;
          }
          break;
        default:
          throw Exception("IP Port Signal Error");
      }
    }
    return false;
  } catch (const Exception& E) {
    throw Exception("QueryChannel::" + E.Message());
  }
}

bool TGeneralTCPIPAccessThread::QueryMoreData(AnsiString& AExistingText) {
  AExistingText = AnsiString();
  TLock Lock = CallerLock(10);
  if (FQueryWaiting) return false;
  AExistingText = AnsiString(std::string_view(FPrevData + FResponse));
  FPrevData.clear();
  FResponse.clear();
  return true;
}

bool TGeneralTCPIPAccessThread::HasMoreText() {
  TLock Lock = CallerLock(10);
  return !FQueryWaiting && !(FPrevData.empty() && FResponse.empty());
}

void TGeneralTCPIPAccessThread::Close(int APort, const AnsiString& AHost) {
  try {
    TLock Lock = CallerLock(10);
    const bool Matches =
        (APort == 0 || APort == FPort) && (AHost.IsEmpty() || AHost.ToStdString() == FHost);
    FOpenWanted = false;
    if (!Matches || !FActive) return;
    FCloseWanted = true;
    WakeWorker();
    FChanged.wait_for(Lock, CloseWait, [this] { return !FCloseWanted || FEnding; });
  } catch (const Exception& E) {
    throw Exception("TGeneralTCPIPAccessThread.Close::" + E.Message());
  }
}

void TGeneralTCPIPAccessThread::SetHost(const AnsiString& AHost) {
  TLock Lock = CallerLock(10);
  if (!AHost.IsEmpty() && AHost.ToStdString() == FHost) return;
  FHost = AHost.ToStdString();
  if (FActive) FCloseWanted = true;
  FOpenWanted = true;
  FConnectFailed = false;
  WakeWorker();
}

void TGeneralTCPIPAccessThread::SetPort(int APort) {
  TLock Lock = CallerLock(10);
  if (APort != 0 && APort == FPort) return;
  FPort = APort;
  if (FActive) FCloseWanted = true;
  FOpenWanted = true;
  FConnectFailed = false;
  WakeWorker();
}

AnsiString TGeneralTCPIPAccessThread::Host() {
  TLock Lock = CallerLock(10);
  return AnsiString(std::string_view(FHost));
}

int TGeneralTCPIPAccessThread::Port() {
  TLock Lock = CallerLock(10);
  return FPort;
}

void TGeneralTCPIPAccessThread::SetProbe(bool AProbe) {
  TLock Lock = CallerLock(10);
  FProbe = AProbe;
  WakeWorker();
}

void TGeneralTCPIPAccessThread::SetSecondsToWait(int ASeconds) {
  TLock Lock = CallerLock(10);
  FSecondsToWait = ASeconds;
}

bool TGeneralTCPIPAccessThread::Active() {
  TLock Lock = CallerLock(10);
  return FActive;
}

AnsiString TGeneralTCPIPAccessThread::Error() {
  TLock Lock = CallerLock(10);
  return AnsiString(std::string_view(FError));
}

}  // namespace KVIntnet
