// The remote road: a client program saves objects through the relayhost server over TCP and
// reads them back. scripts/demo makes the database, starts relayhost on it and runs this.
//
//   remote_demo --create DB   makes the database DB (base name, no extension) with the engine,
//                             as the server's operator does before serving it; a database
//                             already there (the demo's, say) is left as it is and served again
//   remote_demo PORT          the client: opens the database "Contacts.VDB" on the server at
//                             127.0.0.1:PORT with two sessions. The first saves contacts; the
//                             second reads them back from the server, prints them and changes
//                             one; the first's save of its now stale copy is refused (the
//                             server answers "Data Record Changed"), it reads the contact again
//                             and saves its change on top.
//
// The client's personality (its credential in the server's access rights) comes from
// REMOTE_DEMO_PERSONALITY, DEMOCLIENT01 when that is not set. Its log goes to the user's data
// folder ("Velmor Solutions/Remote_Contacts.log").

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/Exception.h"
#include "ProgramOptions/ProgramOptions.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace {

using Bytewell::AnsiString;
using Farvault::TKVMultiUserDBRemote;
using Platform::TObject;
using Platform::TStream;

// The server stores what the client streams; its own objects (its sessions) are written with
// these data versions too.
constexpr std::uint16_t CurrentDataVersion = 21900;
constexpr std::uint16_t LowestDataVersion = 18000;

// A stored business object, declared as for a local database: the class is the same whether
// the database is on this machine or behind a server.
class TContact : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TContact, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TContact(TObject* IntOwnerList, TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Name);
    WriteStrmString(S, Phone);
  }
  void Load(TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Name = ReadStrmAnsiString(S);
    Phone = ReadStrmAnsiString(S);
  }

  AnsiString Name;
  AnsiString Phone;
};

std::string Describe(const TContact& Contact) {
  return "#" + std::to_string(Contact.index()) + " " + Contact.Name.ToStdString() + ", " +
         Contact.Phone.ToStdString();
}

// A session on the server's database "Contacts.VDB"; only the bare name counts there.
std::unique_ptr<TKVMultiUserDBRemote> OpenSession(int Port) {
  const char* Personality = std::getenv("REMOTE_DEMO_PERSONALITY");
  auto Db = std::make_unique<TKVMultiUserDBRemote>();
  Db->SetPersonality(AnsiString(Personality != nullptr ? Personality : "DEMOCLIENT01"));
  Db->Create(AnsiString("Contacts.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
             AnsiString("127.0.0.1"), Port, false);
  if (!Db->Opened()) throw Platform::Exception("the server refused the session");
  return Db;
}

// Every contact stored, read from the server by number (the server's own session objects
// share the numbers, and are passed over).
std::vector<TContact*> AllContacts(TKVMultiUserDBRemote& Db) {
  std::vector<TContact*> Found;
  for (std::int32_t N = 1; N <= Db.TotalObjectsInDb(); ++N) {
    if (auto* Contact = static_cast<TContact*>(Db.ReadFOByIndexASClass(N, TContact::ClassRef())))
      Found.push_back(Contact);
  }
  return Found;
}

// The last line of the log FileName that holds Text, without its line end.
std::string LastLogLineWith(const std::string& FileName, const std::string& Text) {
  std::ifstream Log(FileName, std::ios::binary);
  std::string Line, Found;
  while (std::getline(Log, Line))
    if (Line.find(Text) != std::string::npos) Found = Line;
  while (!Found.empty() && (Found.back() == '\r' || Found.back() == '\n')) Found.pop_back();
  if (!Found.empty() && Found.front() == '\r') Found.erase(0, 1);
  return Found;
}

int RunClient(int Port) {
  auto First = OpenSession(Port);
  auto Second = OpenSession(Port);
  std::cout << "client: two sessions open on Contacts.VDB at 127.0.0.1:" << Port << std::endl;

  TContact* Ann = nullptr;
  for (const auto& [Name, Phone] :
       {std::pair{"Ann Lee", "+44 20 7946 0111"}, std::pair{"Bo Lindqvist", "+46 8 555 0122"},
        std::pair{"Chen Wei", "+86 10 5555 0133"}}) {
    auto* Contact = new TContact(nullptr, nullptr);  // the database owns it once saved
    Contact->Name = Name;
    Contact->Phone = Phone;
    if (!First->WriteIndexedObject(Contact)) throw Platform::Exception("save refused");
    std::cout << "first session saved " << Describe(*Contact) << std::endl;
    if (Ann == nullptr) Ann = Contact;
  }

  std::cout << "second session reads back from the server:" << std::endl;
  TContact* AnnThere = nullptr;
  for (TContact* Contact : AllContacts(*Second)) {
    std::cout << "  " << Describe(*Contact) << std::endl;
    if (Contact->index() == Ann->index()) AnnThere = Contact;
  }
  if (AnnThere == nullptr) throw Platform::Exception("Ann did not come back");
  std::cout << "second session changes Ann's phone to +44 20 7946 0999 and saves her" << std::endl;
  AnnThere->Phone = "+44 20 7946 0999";
  std::cout << (AnnThere->SaveToDb() ? "  saved" : "  refused") << std::endl;

  std::cout << "first session changes Ann's phone to +44 20 7946 0555 in its copy, read before "
               "the second session's change, and saves her"
            << std::endl;
  Ann->Phone = "+44 20 7946 0555";
  if (Ann->SaveToDb()) throw Platform::Exception("a stale save went through");
  std::cout << "  refused by the server: the stored Ann changed since this copy was read, and "
               "saving it would undo the second session's change. Its log says:"
            << std::endl;
  std::cout << "  " << LastLogLineWith(First->LogFileName().ToStdString(), "Data Record Changed")
            << std::endl;
  std::cout << "first session reads Ann again from the server" << std::endl;
  Ann->RefreshFromDb(false);
  std::cout << "  " << Describe(*Ann) << std::endl;
  std::cout << "first session changes Ann's phone to +44 20 7946 0555 on the fresh copy and "
               "saves her again"
            << std::endl;
  Ann->Phone = "+44 20 7946 0555";
  std::cout << (Ann->SaveToDb() ? "  saved" : "  refused") << std::endl;
  Ann->RefreshFromDb(false);
  std::cout << "first session reads Ann back: " << Describe(*Ann) << std::endl;
  return 0;
}

// The files of the database whose base name is Base, each after a space.
std::string FilesOf(const std::string& Base) {
  const std::filesystem::path Path(Base);
  const std::filesystem::path Folder = Path.has_parent_path() ? Path.parent_path() : ".";
  std::vector<std::string> Names;
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error))
    if (Entry.path().stem() == Path.filename()) Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  std::string Text;
  for (const std::string& Name : Names) Text += " " + Name;
  return Text;
}

// Whether any of the files the engine refuses to make again lies at Base: the data file, the
// prime index or the lock file.
bool DatabaseIsThere(const std::string& Base) {
  std::error_code Error;
  for (const char* Extension : {".VDB", ".VIX", ".VIL"})
    if (std::filesystem::exists(Base + Extension, Error)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{
      "The remote road: saves contacts through the relayhost server at 127.0.0.1:PORT and reads "
      "them back in a second session; or, with --create, makes the database to serve.",
      "remote_demo"};
  std::string CreateDb;
  int Port = 0;
  ProgramOptions::TOption Create =
      App.Add("--create", CreateDb, "make the database DB (base name, no extension)");
  ProgramOptions::TOption PortGiven =
      App.Add("PORT", Port, "the server's TCP port on 127.0.0.1").Range(1, 65535);
  Create.Excludes(PortGiven);
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  if (!Create.Given() && !PortGiven.Given()) {
    std::cerr << "remote_demo: give --create DB or PORT\nRun with --help for the usage.\n";
    return 2;
  }
  if (Create.Given() && (CreateDb.empty() || CreateDb.back() == '/')) {
    std::cerr << "remote_demo: --create needs the database's name, not '" << CreateDb
              << "'\nRun with --help for the usage.\n";
    return 2;
  }
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Farvault::FarvaultStartUp();
  Keepsake::RegPersistentClasses({&TContact::StaticClass()});
  int Result = 1;
  try {
    Keepsake::SetCurrentVersion(CurrentDataVersion, LowestDataVersion);
    if (Create.Given()) {
      if (DatabaseIsThere(CreateDb)) {
        std::cout << "the database " << CreateDb << " is there already:" << FilesOf(CreateDb)
                  << " (left as it is; remove its files to make it anew)\n";
        Result = 0;
      } else {
        {
          Sharevault::TKVMultiUserDBObjectFile Db;
          Db.Open(AnsiString(CreateDb), Sharevault::DbCreate);
        }
        std::cout << "made the empty database " << CreateDb << ":" << FilesOf(CreateDb) << "\n";
        Result = 0;
      }
    } else {
      Result = RunClient(Port);
    }
  } catch (const std::exception& E) {
    std::cerr << "remote_demo: " << E.what() << '\n';
  }
  Farvault::FarvaultShutDown();
  Keepsake::KeepsakeShutDown();
  return Result;
}
