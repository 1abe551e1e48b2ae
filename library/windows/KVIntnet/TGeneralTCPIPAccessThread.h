#pragma once
// TGeneralTCPIPAccessThread: the worker of the general TCP query client. It owns the socket and
// does all socket work on a thread of its own; the access object (TGeneralTCPIPAccess) hands it
// a host, a port and a query, and waits on its event.
//
// The worker's pass, until it is told to end:
//   - no socket open: with host and port it connects once; a failed connect is remembered
//     (ConnectFailed) and not tried again until a caller asks to open the channel, and the
//     failure is gathered ("Activate Error From <host::port>::" + text) and signalled;
//   - open, probe mode: signals the event;
//   - open, query mode: a waiting query is sent (the text gathered so far becoming the "existing
//     text"), then the reply is read until it stays quiet for ReadWaitMs, or a new query, a close
//     or the end breaks in; the event is signalled unless a query waits.
// Errors are gathered with CR LF after each and written to the debugger output; they stay until
// a caller takes them with the next reply, time-out or failed open.
//
// Threads: the caller's thread and the worker. FLock (a timed mutex, taken with bounded
// attempts) guards every field both use; the worker never touches the socket under it. The
// event hands control from the worker to a waiting caller. The access object owns the worker
// and joins its thread in its destructor: no worker outlives its owner.
// The caller-side operations raise Platform::Exception as each says.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Bytewell/AnsiString.h"
#include "Platform/SimpleEvent.h"

namespace KVIntnet {

using Bytewell::AnsiString;

class TKVClientSocket;

class TGeneralTCPIPAccessThread {
 public:
  // Starts the thread at once. AError presets the error text (which the thread clears when it
  // starts its work).
  TGeneralTCPIPAccessThread(bool AProbe, int ASecondsToWait, int AReadWaitMs,
                            const AnsiString& AError = AnsiString());
  ~TGeneralTCPIPAccessThread();  // ends the pass, closes the socket gracefully, joins
  TGeneralTCPIPAccessThread(const TGeneralTCPIPAccessThread&) = delete;
  TGeneralTCPIPAccessThread& operator=(const TGeneralTCPIPAccessThread&) = delete;

  // Sets a port of 1 or more and a non-empty host (a change closes an open socket), asks for a
  // connect when none is open, and waits up to 10 s for the worker's signal. True when the
  // socket is open then; False with the reason gathered in the error text. Raises
  // "TGeneralTCPIPAccessThread.OpenChannel::" + text ("Lock Fail", "IP Port Signal Error").
  bool OpenChannel(int APort, const AnsiString& AHost);
  // Opens the channel, hands the query over and waits SecondsToWait one-second waits (10 when
  // below 1) for the reply. True with the reply, the text that came before the query, and no
  // error; after the last wait False, the error text + "Timeout Error" + CR LF and what came so
  // far. Raises "QueryChannel::" + text.
  bool QueryChannel(AnsiString& AResponse, AnsiString& AExistingText, AnsiString& AError,
                    const AnsiString& AQuery, int APort, const AnsiString& AHost);
  // Text gathered while no query waits, taken: False (and nothing) while a query waits.
  bool QueryMoreData(AnsiString& AExistingText);
  // Whether text came that nobody has taken yet (no query waiting); takes nothing.
  bool HasMoreText();
  // Closes the socket gracefully when it is open and matches the port (0: any) and host (empty:
  // any), and waits until the worker has. Raises "TGeneralTCPIPAccessThread.Close::" + text.
  void Close(int APort, const AnsiString& AHost);

  void SetHost(const AnsiString& AHost);
  void SetPort(int APort);
  AnsiString Host();
  int Port();
  void SetProbe(bool AProbe);
  void SetSecondsToWait(int ASeconds);
  bool Active();
  // The error text gathered so far (not taken).
  AnsiString Error();

 private:
  using TLock = std::unique_lock<std::timed_mutex>;
  // Takes the lock in up to Attempts tries of 100 ms; False when they all fail (or, for the
  // worker, when the thread is ending).
  bool TakeLock(TLock& ALock, int AAttempts, bool AWorker);
  // The caller's lock: raises "Lock Fail" when it cannot be had.
  TLock CallerLock(int AAttempts);
  void Execute();
  // One pass of the worker; called and returning with the lock held.
  void Pass(TLock& ALock);
  void GatherError(const std::string& AText);
  std::string Where() const;
  void WakeWorker();

  std::timed_mutex FLock;
  std::condition_variable_any FWake;     // the worker waits here when it has nothing to do
  std::condition_variable_any FChanged;  // callers wait here for a close to be done
  Platform::TSimpleEvent FIpWait;
  Platform::TSimpleEvent FStarted;

  // The worker's alone: made, used and closed on its thread (and freed after the join).
  std::unique_ptr<TKVClientSocket> FSocket;
  // Set by callers to break off the worker's wait for data at once.
  std::atomic<bool> FInterrupt{false};
  std::atomic<bool> FEnding{false};

  // Guarded by FLock.
  std::string FHost;
  int FPort = 0;
  bool FProbe = false;
  int FSecondsToWait = 10;
  int FReadWaitMs = 500;
  bool FActive = false;
  bool FConnectFailed = false;
  bool FOpenWanted = false;
  bool FCloseWanted = false;
  bool FQueryWaiting = false;
  bool FTerminating = false;
  std::string FQuery;
  std::string FResponse;
  std::string FPrevData;
  std::string FError;
  std::string FPendingLockErrors;  // the worker's, kept until it has the lock again

  std::thread FThread;
};

}  // namespace KVIntnet
