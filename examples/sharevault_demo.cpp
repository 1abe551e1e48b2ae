// Two real processes share one multi-user database.
//
//   sharevault_demo DB            the first process: creates DB (base name, no extension),
//                                 saves contacts, then starts a second process on it
//   sharevault_demo --second DB   the second process: saves its own contact, reads the
//                                 first's and changes one of them
//
// The first process holds on to a contact it read before the second changed it. Its save of
// that stale copy is refused ("Record changed", False and a log line, not an exception); it
// refreshes the contact, sees the second process's change, and saves again.
//
// The database declares a supplementary index on the contacts' names (its file is DB.VX0):
// each process finds a contact the other saved by its name, in any letter case, and the first
// lists the contacts in name order.

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/Exception.h"
#include "Platform/Process.h"
#include "Platform/ProgramPath.h"
#include "Platform/SpawnedProcess.h"
#include "ProgramOptions/ProgramOptions.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace {

using Bytewell::AnsiString;
using Platform::TObject;
using Platform::TStream;
using Sharevault::TKVMultiUserDBObjectFile;

constexpr std::uint16_t CurrentDataVersion = 1;
constexpr std::uint16_t LowestDataVersion = 1;

// A stored business object: every class kept in a multi-user database derives from
// TKVMultiUserDbBaseObj and stores its fields after the inherited part.
class TContact : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TContact, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TContact(TObject* IntOwnerList, TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Name);
    WriteStrmString(S, Phone);
    WriteStrmString(S, SavedBy);
  }
  void Load(TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Name = ReadStrmAnsiString(S);
    Phone = ReadStrmAnsiString(S);
    SavedBy = ReadStrmAnsiString(S);
  }

  AnsiString Name;
  AnsiString Phone;
  AnsiString SavedBy;
};

// The database of the demo: its one supplementary index keeps the contacts by name. Every
// process that opens the database declares the same indexes.
class TContactDb : public TKVMultiUserDBObjectFile {
 public:
  void LoadIndexs() override {
    AddIndex(
        [](Sharevault::TKVMultiUserDbBaseObj* Obj) {
          auto* Contact = dynamic_cast<TContact*>(Obj);
          return Contact != nullptr ? Contact->Name : AnsiString();
        },
        Sharevault::idx0, false);
  }
};

// The contact of a name, found through the index (UpdateFirst: the other process's saves
// since this one last looked are read first).
TContact* ContactByName(TKVMultiUserDBObjectFile& Db, const char* Name) {
  auto* Contact = static_cast<TContact*>(
      Db.ReadFileObjectBySecondaryIndex(Name, Sharevault::idx0, true, true, TContact::ClassRef()));
  if (Contact == nullptr) throw Platform::Exception(std::string("no contact ") + Name);
  return Contact;
}

std::string Me;  // "first" or "second", with the process id

void Say(const std::string& Text) { std::cout << Me << ": " << Text << std::endl; }

std::string Describe(const TContact& Contact) {
  return "#" + std::to_string(Contact.index()) + " " + Contact.Name.ToStdString() + ", " +
         Contact.Phone.ToStdString() + " (saved by " + Contact.SavedBy.ToStdString() + ")";
}

// Saves a new contact; the database's index object owns it from then on.
TContact* AddContact(TKVMultiUserDBObjectFile& Db, const char* Name, const char* Phone) {
  auto* Contact = new TContact(nullptr, nullptr);
  Contact->Name = Name;
  Contact->Phone = Phone;
  Contact->SavedBy = AnsiString(Me.c_str());
  if (!Db.WriteIndexedObject(Contact)) throw Platform::Exception("save refused");
  Say("saved " + Describe(*Contact));
  return Contact;
}

// Every contact of the database, read by number.
std::vector<TContact*> AllContacts(TKVMultiUserDBObjectFile& Db) {
  Db.BuildIndexRefList();  // numbers other processes gave out since this one last looked
  std::vector<TContact*> Found;
  for (std::int32_t N = 1; N <= Db.TotalObjectsInDb(); ++N) {
    if (auto* Contact = static_cast<TContact*>(Db.ReadFOByIndexASClass(N, TContact::ClassRef()))) {
      Found.push_back(Contact);
    }
  }
  return Found;
}

std::string LastLogLineWith(const std::string& DbName, const std::string& Text) {
  std::ifstream Log(DbName + ".log", std::ios::binary);
  std::string Line, Found;
  while (std::getline(Log, Line)) {
    if (Line.find(Text) != std::string::npos) Found = Line;
  }
  while (!Found.empty() && (Found.back() == '\r' || Found.back() == '\n')) Found.pop_back();
  if (!Found.empty() && Found.front() == '\r') Found.erase(0, 1);
  return Found;
}

int RunSecond(const std::string& DbName) {
  TContactDb Db;
  Db.Open(AnsiString(DbName.c_str()), Sharevault::DbOpenReadWrite);
  Say("opened " + DbName + " (process lock id " + std::to_string(Db.ProcessLockID()) + ")");
  AddContact(Db, "Dan Okafor", "+44 20 7946 0444");
  Say("reads what is stored:");
  for (TContact* Contact : AllContacts(Db)) Say("  " + Describe(*Contact));
  TContact* Ann = ContactByName(Db, "ANN LEE");
  Say("finds by name \"ANN LEE\": " + Describe(*Ann));
  Say("changes Ann's phone to +44 20 7946 0999 and saves her");
  Ann->Phone = "+44 20 7946 0999";
  Ann->SavedBy = AnsiString(Me.c_str());
  Say(Ann->SaveToDb() ? "  saved" : "  refused");
  return 0;
}

int RunFirst(const std::string& DbName) {
  TContactDb Db;
  Db.Open(AnsiString(DbName.c_str()), Sharevault::DbCreate);
  Say("created " + DbName + " (process lock id " + std::to_string(Db.ProcessLockID()) + ")");
  TContact* Ann = AddContact(Db, "Ann Lee", "+44 20 7946 0111");
  AddContact(Db, "Bo Lindqvist", "+46 8 555 0122");
  AddContact(Db, "Chen Wei", "+86 10 5555 0133");

  Say("starts a second process on the same database");
  int Error = 0;
  auto Second = Platform::TSpawnedProcess::Start(
      {Platform::ProgramPath(), u"--second", Platform::Utf8ToUnicode(DbName)}, {}, Error);
  if (!Second)
    throw Platform::Exception("cannot start the second process: " + std::to_string(Error));
  int Code = 0;
  Second->WaitFor(-1, Error);
  Second->ReadExitCode(Code, Error);
  if (Code != 0) throw Platform::Exception("the second process failed");

  // This process still holds Ann as it read her, before the second process's change.
  Say("changes Ann's phone to +44 20 7946 0555 in its copy, read before the second process's "
      "change, and saves her");
  Ann->Phone = "+44 20 7946 0555";
  Ann->SavedBy = AnsiString(Me.c_str());
  if (Ann->SaveToDb()) throw Platform::Exception("a stale save went through");
  Say("  refused: the stored Ann changed since this copy was read, and saving it would undo "
      "the second process's change. The log says:");
  Say("  " + LastLogLineWith(DbName, "Record changed"));
  Say("reads Ann again from the database");
  Ann->RefreshFromDb(false);
  Say("  " + Describe(*Ann));
  Say("changes Ann's phone to +44 20 7946 0555 on the fresh copy and saves her again");
  Ann->Phone = "+44 20 7946 0555";
  Ann->SavedBy = AnsiString(Me.c_str());
  Say(Ann->SaveToDb() ? "  saved" : "  refused");
  Say("what is stored now:");
  for (TContact* Contact : AllContacts(Db)) Say("  " + Describe(*Contact));
  Say("finds by name \"dan okafor\", whom the second process saved: " +
      Describe(*ContactByName(Db, "dan okafor")));
  Say("the contacts in name order, from the index:");
  for (Sharevault::TKVMultiUserDbBaseObj* Obj =
           Db.SetCurrentIndexLocation(0, Sharevault::idx0, true);
       Obj != nullptr; Obj = Db.NextPrevObjectBySecondaryIndex(Sharevault::idx0, false)) {
    Say("  " + Describe(*static_cast<TContact*>(Obj)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{
      "Two processes share one multi-user database: the first creates DB and saves contacts, "
      "then starts the second, which saves its own contact and changes one of the first's.",
      "sharevault_demo"};
  std::string Db;
  bool IsSecond = false;
  App.Add("DB", Db, "the database's base name (no extension)").Required();
  App.AddFlag("--second", IsSecond, "run as the second process (the first starts it)");
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  Me = std::string(IsSecond ? "second" : "first") + " [" +
       std::to_string(Platform::GetCurrentProcessId()) + "]";
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Keepsake::RegPersistentClasses({&TContact::StaticClass()});
  int Result = 1;
  try {
    Keepsake::SetCurrentVersion(CurrentDataVersion, LowestDataVersion);
    Result = IsSecond ? RunSecond(Db) : RunFirst(Db);
  } catch (const Platform::Exception& E) {
    std::cerr << "sharevault_demo: " << E.what() << '\n';
  }
  Keepsake::KeepsakeShutDown();
  return Result;
}
