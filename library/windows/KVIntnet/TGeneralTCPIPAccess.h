#pragma once
// TGeneralTCPIPAccess: a small TCP client for plain text request and reply exchanges with any
// host and port, and the probe of whether a server listens on a port before a remote database
// is opened (TestPort). The object an application holds; its worker thread
// (TGeneralTCPIPAccessThread) owns the socket and does all socket work, and the caller waits
// for the worker's signal one second at a time.
//
//   Query:     sends a text and gives back the reply, read until it stays quiet for
//              ReadWaitMs (500 ms), and the text that arrived before the query was sent.
//              A reply not complete within SecondsToWait waits gives False, "Timeout Error"
//              + CR LF and what came so far.
//   TestPort:  True only when a connection to the port opened (a port nobody listens on gives
//              False and the error text); the connection is closed gracefully afterwards.
//
// Failures never raise from the exchanges: Query, TestPort and QueryIsThereMore answer False
// with an error text; Close and the probe and wait setters write theirs to the debugger output.
// Host, Port and their setters raise "Lock Fail" when the worker's lock cannot be had.
//
// Ownership and threads: owns its worker and joins the worker's thread when it goes or makes a
// new one (no worker outlives its owner). The access object itself is used by one thread.

#include <memory>

#include "Bytewell/AnsiString.h"
#include "KVIntnet/TGeneralTCPIPAccessThread.h"

namespace KVIntnet {

class TGeneralTCPIPAccess {
 public:
  // Makes the worker; a port of 1 or more and a non-empty host are set on it, and it connects
  // on its own.
  explicit TGeneralTCPIPAccess(const AnsiString& ADestinationHost = AnsiString(),
                               int ADestinationPort = 0);
  ~TGeneralTCPIPAccess();
  TGeneralTCPIPAccess(const TGeneralTCPIPAccess&) = delete;
  TGeneralTCPIPAccess& operator=(const TGeneralTCPIPAccess&) = delete;

  // Ends the worker (joined) and makes a new one with the probe mode and waits set here.
  void NewClientSocket();

  AnsiString Host();
  void SetHost(const AnsiString& AHost);
  int Port();
  void SetPort(int APort);
  bool Probe() const { return FProbe; }
  void SetProbe(bool AProbe);
  int SecondsToWait() const { return FSecondsToWait; }
  void SetSecondsToWait(int ASeconds);
  // How long a reply must stay quiet to count as complete; taken by the next worker made.
  int ReadWaitMs() const { return FReadWaitMs; }
  void SetReadWaitMs(int AMilliseconds) { FReadWaitMs = AMilliseconds; }

  bool Query(AnsiString& AResponse, AnsiString& AError, AnsiString& AExistingText,
             const AnsiString& AQuery, int APort, const AnsiString& AHost);
  // The text that arrived since the last reply was taken; False while a query waits.
  bool QueryIsThereMore(AnsiString& AMoreText);
  // Whether such text waits, without taking it.
  bool HasMoreText();
  bool TestPort(AnsiString& AError, int APort, const AnsiString& AHost);
  void Close(int APort, const AnsiString& AHost);

 private:
  TGeneralTCPIPAccessThread& Worker();

  std::unique_ptr<TGeneralTCPIPAccessThread> FThread;
  bool FProbe = false;
  int FSecondsToWait = 10;
  int FReadWaitMs = 500;
};

}  // namespace KVIntnet
