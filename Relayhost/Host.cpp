/*
 * Turns the options into a checked setup and runs the server's life from start to stop.
 * ResolveHostSetup resolves and tests the files and folders first, so THost works only with the
 * paths it stored. Start opens the fronts and then the timer thread; the fronts' connections and
 * the timer both reach databases through FRegistry. Stop takes this down in the opposite sense:
 * the fronts end first, then the timer, and the databases close last, when neither is still using
 * them.
 */
#include "Relayhost/Host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Clock.h"
#include "Relayhost/HttpFront.h"
#include "Relayhost/TcpFront.h"
#include "Wirepact/AccessRightsFile.h"

namespace Relayhost {

namespace {

namespace fs = std::filesystem;

// True when Path is Folder or lies anywhere below it (both canonical).
bool Inside(const fs::path& Path, const fs::path& Folder) {
  // Compares whole path elements, not characters: /srv/db2 is not inside /srv/db, though its text
  // begins the same. A Path that runs out before Folder does lies above it and is not inside.
  auto P = Path.begin();
  for (auto F = Folder.begin(); F != Folder.end(); ++F, ++P) {
    if (F->empty()) continue;  // the empty last element of a folder written with a final '/'
    if (P == Path.end() || *P != *F) return false;
  }
  return true;
}

// Reads in binary mode, so the bytes arrive as stored, and strips every trailing CR and LF:
// "abc\r\n" gives "abc". Spaces and inner line ends stay part of the personality.
std::string ReadPersonalityFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  if (!In) throw EHostUsage("cannot read the default personality file " + Name);
  std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // An editor ends the file with a line end; it is no part of the personality.
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
  return Text;
}

}  // namespace

THostSetup ResolveHostSetup(const THostOptions& Options, const std::string& ProgramFile) {
  THostSetup Setup;
  Setup.Options = Options;

  std::vector<fs::path> Folders;
  for (const std::string& Folder : Options.ServedFolders) {
    // With an error code the filesystem calls report failure here instead of throwing their own
    // exception, so the caller sees EHostUsage.
    std::error_code Error;
    const fs::path Full = fs::canonical(Folder, Error);
    if (Error || !fs::is_directory(Full, Error))
      throw EHostUsage("served folder " + Folder + " is not a readable folder");
    // A folder can exist and still refuse to be listed; opening an iterator on it shows that now
    // rather than at a client's first request.
    fs::directory_iterator Probe(Full, Error);
    if (Error) throw EHostUsage("served folder " + Folder + " is not a readable folder");
    Folders.push_back(Full);
    Setup.ServedFolders.push_back(Full.string());
  }

  std::string Vsa = Options.VsaFile;
  if (Vsa.empty()) Vsa = Platform::UnicodeToUtf8(Wirepact::TRemoteDb::AuthoriseFileName());
  std::error_code Error;
  const fs::path VsaFull = fs::canonical(Vsa, Error);
  if (Vsa.empty() || Error || !fs::is_regular_file(VsaFull, Error))
    throw EHostUsage("cannot read the access rights " + Vsa);
  // The loaded rights are thrown away: this only proves that the file parses, and
  // LogServedDatabases loads it again at start.
  try {
    Wirepact::TAccessRightsFile::LoadFromFile(Platform::Utf8ToUnicode(VsaFull.string()));
  } catch (const Platform::Exception&) {
    throw EHostUsage("cannot read the access rights " + Vsa);
  }
  Setup.VsaFile = VsaFull.string();

  // A served folder is readable by every admitted client, file by file: the access rights and
  // the program must lie elsewhere.
  const fs::path Program =
      ProgramFile.empty() ? fs::path() : fs::weakly_canonical(ProgramFile, Error);
  // Both sides were resolved beforehand, so a symbolic link cannot hide that a file lies in a
  // served folder. An empty ProgramFile skips the program's check.
  for (const fs::path& Folder : Folders) {
    if (Inside(VsaFull, Folder))
      throw EHostUsage("the access rights " + Setup.VsaFile + " lie inside the served folder " +
                       Folder.string());
    if (!Program.empty() && Inside(Program, Folder))
      throw EHostUsage("the program " + Program.string() + " lies inside the served folder " +
                       Folder.string());
  }

  for (const std::string& File : {Options.TlsCertFile, Options.TlsKeyFile}) {
    if (File.empty()) continue;
    if (!fs::is_regular_file(File, Error)) throw EHostUsage("cannot read " + File);
    for (const fs::path& Folder : Folders)
      if (Inside(fs::weakly_canonical(File, Error), Folder))
        throw EHostUsage(File + " lies inside the served folder " + Folder.string());
  }

  // A named file wins outright: the environment is not consulted even when that file turns out
  // empty.
  if (!Options.DefaultPersonalityFile.empty()) {
    Setup.DefaultPersonality = ReadPersonalityFile(Options.DefaultPersonalityFile);
  } else if (const char* FromEnvironment = std::getenv("RELAYHOST_DEFAULT_PERSONALITY")) {
    Setup.DefaultPersonality = FromEnvironment;
  }
  return Setup;
}

// Members are initialised in the order they are declared, so FSetup must stay ahead of FLog and
// FRate, which read from it after Setup has been moved away. The registry's callbacks keep a
// pointer to this host, one reason it cannot be copied.
THost::THost(THostSetup Setup)
    : FSetup(std::move(Setup)),
      FLog(FSetup.Options.LogFile),
      FRate(FSetup.Options.MaxHandshakesPerMinute),
      FRegistry(
          [this](TServedDatabase& Database) {
            FLog.Line("opened database " + Database.Name() + " (" + Database.Path() + ")");
          },
          [this](Wirepact::TRemoteDb& Db) {
            Db.SetAccessRightsFile(Platform::Utf8ToUnicode(FSetup.VsaFile));
            // SetTestHandler may add to the list from another thread while a database is being
            // prepared.
            const std::lock_guard<std::mutex> Hold(FHandlersMutex);
            for (const auto& [Kind, Handler] : FTestHandlers) Db.SetHandler(Kind, Handler);
          }) {}

// Destroying a std::thread that is still joinable ends the process, so the timer must be joined
// before the members go.
THost::~THost() { Stop(); }

void THost::SetTestHandler(Wirepact::TTransactionTypes AKind,
                           Wirepact::TRemoteDb::THandler AHandler) {
  const std::lock_guard<std::mutex> Hold(FHandlersMutex);
  FTestHandlers.emplace_back(AKind, std::move(AHandler));
}

void THost::Start() {
  FLog.Line("start: access rights " + FSetup.VsaFile);
  LogServedDatabases();
  if (FSetup.Options.TcpPort >= 0) {
    FTcp = std::make_unique<TTcpFront>(*this, FSetup.Options.Bind, FSetup.Options.TcpPort);
    FTcp->Start();
    // The port is asked of the front, not taken from the options: with option 0 the system picks a
    // free one.
    FLog.Line("listening on " + FSetup.Options.Bind + ":" + std::to_string(FTcp->Port()));
  }
  if (FSetup.Options.HttpPort >= 0) {
    const THostOptions& O = FSetup.Options;
    THttpLimits Limits;
    Limits.HeadMs = O.HttpHeadMs;
    Limits.BodyMs = O.HttpBodyMs;
    Limits.KeepAliveMs = O.HttpKeepAliveMs;
    Limits.WriteMs = O.HttpWriteMs;
    Limits.MaxConnectionsPerAddress = O.HttpConnectionsPerAddress;
    Limits.Workers = O.HttpWorkers;
    // A session holds at most one worker at a time, however long its request waits for a lock:
    // with one more for each session the front may hold, sessions that wait never keep another
    // client from a worker.
    Limits.MaxWorkers = O.HttpWorkers + FrontShare(TFront::Http);
    // The budget is raised to at least MaxBody, so that one body of the largest allowed size
    // always fits into it.
    Limits.BodyBudget = std::max(O.HttpBodyBudget, Limits.MaxBody);
    FHttp = std::make_unique<THttpFront>(
        *this, THttpFrontSetup{O.Bind, O.HttpPort, O.HttpPath, O.TlsCertFile, O.TlsKeyFile,
                               O.HttpIdleMs, O.FreshSessionMs, Limits});
    FHttp->Start();
    FLog.Line(std::string("gateway on ") + (O.TlsCertFile.empty() ? "http" : "https") + "://" +
              O.Bind + ":" + std::to_string(FHttp->Port()) + O.HttpPath);
  }
  // Reached only when every front asked for is up. If one raises, no timer thread exists and Stop
  // writes no "stop" line.
  FStarted = true;
  // The timer comes last because TimerTick reads FHttp without a lock; it must not change once the
  // thread runs.
  FTimer = std::thread([this] { TimerLoop(); });
}

int THost::TcpPort() const { return FTcp ? FTcp->Port() : -1; }

int THost::HttpPort() const { return FHttp ? FHttp->Port() : -1; }

void THost::LogServedDatabases() {
  const Wirepact::TAccessRightsFile Rights =
      Wirepact::TAccessRightsFile::LoadFromFile(Platform::Utf8ToUnicode(FSetup.VsaFile));
  for (const AnsiString& Key : Rights.SectionKeys(AnsiString("DATABASES"))) {
    const std::string Name = Key.UpperCase().ToStdString();
    std::string Path;
    switch (FindServedDatabase(FSetup.ServedFolders, Name, Path)) {
      case TLookup::Found:
        FLog.Line("serving " + Name + " from " + Path);
        break;
      case TLookup::Missing:
        FLog.Line("not serving " + Name + ": no " + Name + ".VDB in the served folders");
        break;
      case TLookup::Ambiguous:
        FLog.Line("not serving " + Name + ": more than one " + Name + ".VDB in the served folders");
        break;
    }
    // Checked whatever the lookup found, so a database whose file is missing or ambiguous still
    // gets its warning.
    if (Rights.HasKey(Key, AnsiString("ALLOW ALL")))
      FLog.Line("warning: [" + Name + "] has ALLOW ALL: every client that finds a start key is " +
                (FSetup.Options.RefuseAnonymous ? "admitted (anonymous ones refused)"
                                                : "admitted, anonymous ones too"));
  }
}

// A second call returns at once, so an explicit Stop followed by the destructor does the work
// once.
void THost::Stop() {
  if (FStopped) return;
  FStopped = true;
  FStopping = true;
  if (FTcp) FTcp->Stop();
  if (FHttp) FHttp->Stop();
  {
    // TimerLoop tests FStopping and begins its wait under this mutex. Notifying without it could
    // fall between the two, and Stop would then sit out a full TimerMs.
    const std::lock_guard<std::mutex> Hold(FTimerMutex);
    FTimerWake.notify_all();
  }
  if (FTimer.joinable()) FTimer.join();
  for (const std::string& Name : FRegistry.CloseAll()) FLog.Line("closed database " + Name);
  if (FStarted) FLog.Line("stop");
}

void THost::TimerLoop() {
  std::unique_lock<std::mutex> Hold(FTimerMutex);
  while (!FStopping) {
    // The wait has no predicate: a spurious wake merely brings one tick early, while a stop is
    // caught by the test that follows.
    FTimerWake.wait_for(Hold, std::chrono::milliseconds(FSetup.Options.TimerMs));
    if (FStopping) break;
    // The mutex is released for the tick so that Stop can take it meanwhile; Stop then waits in
    // join until the tick is done.
    Hold.unlock();
    TimerTick();
    Hold.lock();
  }
}

void THost::TimerTick() {
  if (FHttp) FHttp->SweepExpired();
  // The whole part of the time is the day, so 46001.25 and 46001.75 both give 46001 and the value
  // changes only at midnight.
  const double Today = std::floor(Platform::Now());
  for (const std::shared_ptr<TServedDatabase>& Database : FRegistry.OpenDatabases())
    if (Database->TimerTick(Today)) FLog.Line("rolled the log of " + Database->Name());
}

}  // namespace Relayhost
