#include "Socklink/TKVIndyTCPClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <asio.hpp>
#include <poll.h>
#include <sys/socket.h>

#include "Platform/Exception.h"
#include "Wirepact/StreamCount.h"
#include "Wirepact/TransactionFrame.h"

namespace Socklink {

namespace {

using Platform::Exception;

// A connect that gets no answer (a dropped SYN) would otherwise wait for the system's own
// limit of about two minutes; a server that is up answers a connect at once.
constexpr int ConnectWaitMs = 25000;

// The frame head: "<", the 4-byte body size and the 3-byte code.
constexpr int FrameHeadSize = 8;
// One read of the socket takes up to this much, what was not asked for kept for the next: a
// small frame (head and body) comes with one read. Larger reads go straight where asked.
constexpr int ReadAhead = 16 * 1024;

std::string IntText(std::int64_t Value) { return std::to_string(Value); }

// Waits until Handle can be read (bytes, end of stream or an error), at most WaitMs.
bool PollReadable(int Handle, int WaitMs) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
  for (;;) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    pollfd Poll{Handle, POLLIN, 0};
    const int Ready = ::poll(&Poll, 1, static_cast<int>(std::max<std::int64_t>(Left.count(), 0)));
    if (Ready > 0) return true;
    if (Ready == 0) return false;
    if (errno != EINTR) return true;  // let the read itself report the failure
  }
}

}  // namespace

struct TKVIndyTCPClient::TSocket {
  asio::io_context Io;
  asio::ip::tcp::socket Socket{Io};
  bool Counted = false;

  ~TSocket() {
    asio::error_code Ignored;
    Socket.shutdown(asio::ip::tcp::socket::shutdown_both, Ignored);
    Socket.close(Ignored);
    if (Counted) --Wirepact::StreamCount;
  }

  // Bytes read ahead of the frame being read: Ahead from AheadAt to AheadEnd.
  std::vector<Byte> Ahead;
  int AheadAt = 0;
  int AheadEnd = 0;

  bool HasAhead() const { return AheadAt < AheadEnd; }

  // Reads up to Count bytes, each read waiting at most WaitMs for the peer; stops early at
  // the end of the stream, an error or a time-out. The result is the number read. Bytes read
  // ahead come first; a read takes what the socket has (up to ReadAhead bytes) and keeps what
  // was not asked for.
  int ReadExact(Byte* Dest, int Count, int WaitMs) {
    int Got = 0;
    while (Got < Count) {
      if (HasAhead()) {
        const int Take = std::min(Count - Got, AheadEnd - AheadAt);
        std::copy_n(Ahead.data() + AheadAt, Take, Dest + Got);
        AheadAt += Take;
        Got += Take;
        continue;
      }
      const bool Direct = Count - Got >= ReadAhead;
      if (!Direct && Ahead.empty()) Ahead.resize(ReadAhead);
      Byte* Into = Direct ? Dest + Got : Ahead.data();
      const std::size_t Room = static_cast<std::size_t>(Direct ? Count - Got : ReadAhead);
      // Tried at once; waited for only when nothing has come yet.
      const ssize_t Read = ::recv(Socket.native_handle(), Into, Room, MSG_DONTWAIT);
      if (Read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (!PollReadable(Socket.native_handle(), WaitMs)) break;
        continue;
      }
      if (Read <= 0) break;
      if (Direct) {
        Got += static_cast<int>(Read);
      } else {
        AheadAt = 0;
        AheadEnd = static_cast<int>(Read);
      }
    }
    return Got;
  }
};

TKVIndyTCPClient::TKVIndyTCPClient() = default;

TKVIndyTCPClient::~TKVIndyTCPClient() = default;

void TKVIndyTCPClient::SetAddress(const UnicodeString& AAddress) {
  Close();
  fAddress = AAddress;
}

void TKVIndyTCPClient::SetPort(int APort) {
  Close();
  fPort = APort;
}

bool TKVIndyTCPClient::GetActive() const { return FIdTCPCon && FIdTCPCon->Socket.is_open(); }

void TKVIndyTCPClient::SetActive(bool AValue) {
  if (AValue)
    Activate();
  else
    Close();
}

bool TKVIndyTCPClient::Activate() {
  if (GetActive()) return true;
  if (fAddress.empty() || fPort < 1) return false;
  const AnsiString Address = DecodeIpAddress(AnsiString(Platform::UnicodeToUtf8(fAddress)));

  auto Socket = std::make_unique<TSocket>();
  const asio::ip::tcp::endpoint Peer(asio::ip::make_address_v4(Address.ToStdString()),
                                     static_cast<unsigned short>(fPort));
  asio::error_code Result = asio::error::would_block;
  Socket->Socket.async_connect(Peer, [&Result](const asio::error_code& Error) { Result = Error; });
  Socket->Io.run_for(std::chrono::milliseconds(ConnectWaitMs));
  if (Result == asio::error::would_block) throw Exception("Connect timed out");
  if (Result) throw Exception(Result.message());

  // Whole frames are written at once; none waits for the server's acknowledgement of another.
  asio::error_code Ignored;
  Socket->Socket.set_option(asio::ip::tcp::no_delay(true), Ignored);
  Socket->Counted = true;
  ++Wirepact::StreamCount;
  FIdTCPCon = std::move(Socket);
  return GetActive();
}

bool TKVIndyTCPClient::Close() {
  FIdTCPCon.reset();
  return !GetActive();
}

int TKVIndyTCPClient::Write(const AnsiString& AData) {
  if (!GetActive() || AData.IsEmpty()) return 0;
  asio::error_code Error;
  const std::size_t Written =
      asio::write(FIdTCPCon->Socket,
                  asio::buffer(AData.Pointer(), static_cast<std::size_t>(AData.Length())), Error);
  if (Error) throw Exception(Error.message());
  return static_cast<int>(Written);
}

int TKVIndyTCPClient::ReadOneTransaction(std::vector<Byte>& ABuffer, int AClientWait) {
  try {
    if (!GetActive()) throw Exception("Not Connected");
    ABuffer.assign(FrameHeadSize, 0);
    const int HeadRead = FIdTCPCon->ReadExact(ABuffer.data(), FrameHeadSize, AClientWait);
    if (HeadRead < FrameHeadSize) {
      ABuffer.resize(static_cast<std::size_t>(HeadRead));
      throw Exception("Read Less Than MinTransactionSz::" + IntText(HeadRead));
    }
    // The size is checked against the cap here, before the body gets any room.
    std::uint32_t Size = 0;
    Wirepact::TTransactionTypes Kind{};
    AnsiString Code;
    AnsiString Data;
    Wirepact::DecodeTransactionStart(ABuffer, FrameHeadSize, Size, Kind, Code, Data);
    const int Rest = static_cast<int>(Size) + 1;
    ABuffer.resize(static_cast<std::size_t>(FrameHeadSize + Rest));
    const int RestRead = FIdTCPCon->ReadExact(ABuffer.data() + FrameHeadSize, Rest, AClientWait);
    if (RestRead < Rest) {
      ABuffer.resize(static_cast<std::size_t>(FrameHeadSize + RestRead));
      throw Exception("Read Less Than TransactionSz::" + IntText(RestRead));
    }
    return static_cast<int>(ABuffer.size());
  } catch (const Exception& E) {
    throw Exception("ReadOneTransaction::" + E.Message());
  }
}

bool TKVIndyTCPClient::WaitForData(int AWaitTime) {
  if (!GetActive()) return false;
  if (FIdTCPCon->HasAhead()) return true;
  return PollReadable(FIdTCPCon->Socket.native_handle(), AWaitTime > 0 ? AWaitTime : 1);
}

AnsiString TKVIndyTCPClient::RemoteAddress() {
  if (GetActive()) {
    asio::error_code Error;
    const auto Peer = FIdTCPCon->Socket.remote_endpoint(Error);
    if (!Error) return AnsiString(Peer.address().to_string());
  }
  return DecodeIpAddress(AnsiString(Platform::UnicodeToUtf8(fAddress)));
}

AnsiString TKVIndyTCPClient::LocalAddress() {
  if (!GetActive()) return AnsiString();
  asio::error_code Error;
  const auto Local = FIdTCPCon->Socket.local_endpoint(Error);
  return Error ? AnsiString() : AnsiString(Local.address().to_string());
}

bool TKVIndyTCPClient::CallOnLocalSubNet() {
  if (!GetActive()) return false;
  asio::error_code LocalError;
  asio::error_code PeerError;
  const auto Local = FIdTCPCon->Socket.local_endpoint(LocalError);
  const auto Peer = FIdTCPCon->Socket.remote_endpoint(PeerError);
  if (LocalError || PeerError) return false;
  const TSocketBinding Binding{AnsiString(Local.address().to_string()),
                               AnsiString(Peer.address().to_string())};
  return BindingIsLocal(&Binding);
}

bool TKVIndyTCPClient::BindingIsLocal(const TSocketBinding* ABinding) {
  if (!ABinding) return false;
  if (ABinding->PeerAddress == AnsiString("127.0.0.1")) return true;
  const std::string_view Local = ABinding->LocalAddress.View();
  const std::string_view Peer = ABinding->PeerAddress.View();
  if (Local.empty() || Peer.empty()) return false;
  const std::size_t LastDot = Local.rfind('.');
  if (LastDot == std::string_view::npos) return false;
  return Peer.substr(0, LastDot) == Local.substr(0, LastDot);
}

std::vector<Byte> TKVIndyTCPClient::RawToByteArray(const AnsiString& AData) {
  const std::string_view Bytes = AData.View();
  return std::vector<Byte>(Bytes.begin(), Bytes.end());
}

AnsiString DecodeIpAddress(const AnsiString& AHost) {
  // The resolver takes an empty name for this machine's own address.
  if (AHost.IsEmpty()) throw Exception("Host not found");
  asio::io_context Io;
  asio::ip::tcp::resolver Resolver(Io);
  asio::error_code Error;
  const auto Results = Resolver.resolve(asio::ip::tcp::v4(), AHost.ToStdString(), "0", Error);
  if (Error) throw Exception(Error.message());
  if (Results.empty()) throw Exception("Host not found");
  return AnsiString(Results.begin()->endpoint().address().to_string());
}

bool IsIPAddress(AnsiString& /*AAddress*/, const UnicodeString& AText) {
  const UnicodeString Text = Platform::Trim(AText);
  const std::size_t FirstDot = Text.find(u'.');
  if (Text.empty() || FirstDot == UnicodeString::npos || FirstDot < 1) return false;
  asio::error_code Error;
  asio::ip::make_address_v4(Platform::UnicodeToUtf8(Text), Error);
  return !Error;
}

}  // namespace Socklink
