// A command-line address book on the business layer's address database (TAddressDb): people
// with their addresses, found by typed prefixes of an address, by name and by phone number,
// kept in a database on local files or behind relayhost.
//
//   address_book [options] init
//   address_book [options] add FAMILY GIVEN "ADDRESS LINE" SUBURB POSTCODE STATE [PHONE]
//   address_book [options] import FILE
//   address_book [options] addresses "TYPED ADDRESS" [SUBURB]
//   address_book [options] names FAMILY [GIVEN]
//   address_book [options] phone NUMBER
//   address_book [options] people
//
// Options:
//   --db PATH            the database: a base name on local files (made when missing), or the
//                        name the server knows it by with --server
//   --server HOST:PORT   open the database through relayhost's TCP front on HOST:PORT
//   --http URL           open it through relayhost's HTTP gateway at URL instead
//   --personality-file F the client's personality for the server (first line of F)
//   --admin NAME         the default administrator the database makes when it has no such user
//   --user NAME          the user to log on as (default: the administrator)
//
// The password of the user logging on, which is also the administrator's initial password, is
// read from the environment variable ADDRESS_BOOK_PASSWORD: never from the command line, which
// every user of the machine can read. No user or password is built in.
//
// import adds the people of FILE, one a line, the fields of add separated by "|":
//   FAMILY|GIVEN|ADDRESS LINE|SUBURB|POSTCODE|STATE[|PHONE]
// printing "importing FILE" once logged on, then one line for each as it goes ("added: ..." or
// "not added: ..."); FILE may be a pipe that another program fills line by line.
//
// Every run is a process of its own: several may work on one database at once, and each finds
// what the others stored (the address key list is read again from the index at each search).
// An import that runs beside other processes keeps what it read of the database between its
// lines; the business layer makes each of its changes again on what the others saved, so
// suburb codes stay distinct and every person is listed at the address it points at.
// The users' privileges are checked by this program, the client, only: a server trusts every
// client it admits.

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDbGeneralObj/KVDbGeneralObjUnit.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "KVHTTPConnection/THTTPConnection.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsUnit.h"
#include "Platform/Exception.h"
#include "ProgramOptions/ProgramOptions.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/SharevaultUnit.h"

namespace {

using Bytewell::AnsiString;
using KVDbGeneralObj::TAddressDb;
using KVDbGeneralObj::TKVDbAddressOnly;
using KVDbGeneralObj::TKVDbName;

// Privilege bit 2: the user may enter data.
constexpr std::uint32_t DataEntry = KVDbGeneralObj::PrivDataEntry;
// The rows of an as-you-type address search, as the address dialog shows them.
constexpr int WindowRows = 5;
// The separator of the name index's fields.
constexpr char NameSeparator = '|';

// The address book's database: the address index of every address database, and a name index
// in idx1 ("FAMILY Given Names|Familiar") for the name search.
class TAddressBookDb : public TAddressDb {
 public:
  void LoadIndexs() override {
    TAddressDb::LoadIndexs();
    AddIndex(
        [](Sharevault::TKVMultiUserDbBaseObj* AObj) {
          auto* Person = dynamic_cast<TKVDbName*>(AObj);
          if (Person == nullptr) return AnsiString();
          return Person->NameAsIndex() + "|" + Person->FamiliarName();
        },
        Sharevault::idx1, false);
  }
};

struct TOptions {
  std::string Db;
  std::string Server;
  std::string Http;
  std::string PersonalityFile;
  std::string Admin;
  std::string User;
  std::vector<std::string> Command;
};

[[noreturn]] void Usage(const std::string& Why) {
  std::cerr << "address_book: " << Why << "\nRun with --help for the usage.\n";
  std::exit(2);
}

std::string FirstLineOf(const std::string& FileName) {
  std::ifstream File(FileName);
  std::string Line;
  if (!File || !std::getline(File, Line)) Usage("cannot read " + FileName);
  return Line;
}

// The server's host and port from HOST:PORT; ends the program (2) when either is missing or
// the port is no number from 1 to 65535.
std::pair<std::string, int> ServerAddress(const std::string& Server) {
  const std::size_t Colon = Server.rfind(':');
  if (Colon == std::string::npos) Usage("--server needs HOST:PORT, not '" + Server + "'");
  const std::string Host = Server.substr(0, Colon);
  const std::string Port = Server.substr(Colon + 1);
  if (Host.empty()) Usage("--server needs a host before the port: HOST:PORT, not '" + Server + "'");
  int Number = 0;
  const auto [End, Error] = std::from_chars(Port.data(), Port.data() + Port.size(), Number);
  if (Port.empty() || Error != std::errc() || End != Port.data() + Port.size())
    Usage("--server's port '" + Port + "' is not a number");
  if (Number < 1 || Number > 65535) Usage("--server's port " + Port + " is not from 1 to 65535");
  return {Host, Number};
}

// Ends the program (2) unless URL names relayhost's gateway the way the HTTP connection reads
// it: http:// or https:// (or no scheme), a host, and a port from 1 to 65535 when one is given.
void CheckGatewayUrl(const std::string& Url) {
  if (const std::size_t Scheme = Url.find("://"); Scheme != std::string::npos) {
    std::string Name = Url.substr(0, Scheme);
    for (char& C : Name) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    if (Name != "http" && Name != "https")
      Usage("--http needs an http:// or https:// URL, not '" + Url + "'");
  }
  try {
    if (KVHTTPConnection::ReadServerText(AnsiString(Url)).Host.IsEmpty())
      Usage("--http needs a host: http://HOST[:PORT]/PATH, not '" + Url + "'");
  } catch (const Platform::Exception&) {
    Usage("--http's port in '" + Url + "' is not a number from 1 to 65535");
  }
}

// The commands and how many words each takes, its own name counted: the fewest and the most.
struct TCommandShape {
  const char* Name;
  std::size_t Fewest;
  std::size_t Most;
  const char* Usage;
};
constexpr TCommandShape Commands[] = {
    {"init", 1, 1, "init"},
    {"add", 7, 8, "add FAMILY GIVEN \"ADDRESS LINE\" SUBURB POSTCODE STATE [PHONE]"},
    {"import", 2, 2, "import FILE"},
    {"addresses", 2, 3, "addresses \"TYPED ADDRESS\" [SUBURB]"},
    {"names", 2, 3, "names FAMILY [GIVEN]"},
    {"phone", 2, 2, "phone NUMBER"},
    {"people", 1, 1, "people"},
};

// Everything the command line can be told wrong by before any file is opened or made: ends the
// program (2) with what is wrong.
void CheckOptions(const TOptions& Options) {
  if (Options.Db.empty()) Usage("--db needs the database's name");
  if (Options.Command.empty()) Usage("a command is needed");
  const std::string& Command = Options.Command[0];
  if (Command.size() > 1 && Command[0] == '-')
    Usage("unknown option " + Command.substr(0, Command.find('=')));
  const TCommandShape* Shape = nullptr;
  for (const TCommandShape& Known : Commands)
    if (Command == Known.Name) Shape = &Known;
  if (Shape == nullptr) Usage("unknown command '" + Command + "'");
  if (Options.Command.size() < Shape->Fewest || Options.Command.size() > Shape->Most)
    Usage(std::string("the command is ") + Shape->Usage);
  if (!Options.Server.empty()) ServerAddress(Options.Server);
  if (!Options.Http.empty()) CheckGatewayUrl(Options.Http);
  if (Options.Admin.empty() && Options.User.empty())
    Usage("no user to log on as: give --admin NAME (or --user NAME)");
  const char* Password = std::getenv("ADDRESS_BOOK_PASSWORD");
  if (Password == nullptr)
    Usage("ADDRESS_BOOK_PASSWORD is not set: it holds the password of the user logging on");
  if (*Password == '\0')
    Usage("ADDRESS_BOOK_PASSWORD is empty: it holds the password of the user logging on");
  if (!Options.PersonalityFile.empty()) FirstLineOf(Options.PersonalityFile);
  if (Command == "import") {
    std::error_code Error;
    if (!std::filesystem::exists(Options.Command[1], Error))
      Usage("cannot read " + Options.Command[1]);
  }
}

// The options; the command and its arguments are what follows them. Ends the program after
// --help (0) or a mistake (2).
TOptions ParseOptions(int argc, char** argv) {
  TOptions Options;
  ProgramOptions::TCommandLine App{
      "A command-line address book on the business layer's address database: people with "
      "their addresses, found by typed prefixes of an address, by name and by phone number, "
      "kept on local files or behind relayhost.",
      "address_book"};
  App.Add("--db", Options.Db,
          "the database: a base name on local files (made when missing), or the name the "
          "server knows it by with --server or --http")
      .Required();
  ProgramOptions::TOption Server = App.Add(
      "--server", Options.Server, "open the database through relayhost's TCP front (HOST:PORT)");
  ProgramOptions::TOption Http =
      App.Add("--http", Options.Http, "open it through relayhost's HTTP gateway at URL");
  Server.Excludes(Http);
  App.Add("--personality-file", Options.PersonalityFile,
          "the client's personality for the server (the first line of the file)");
  App.Add("--admin", Options.Admin,
          "the default administrator the database makes when it has no such user");
  App.Add("--user", Options.User, "the user to log on as (default: the administrator)");
  // The command and its arguments: everything from the first word that is no option on, named
  // in the usage line.
  App.RestIsCommand(" COMMAND [ARGS...]");
  App.Footer(
      "Commands:\n"
      "  init\n"
      "  add FAMILY GIVEN \"ADDRESS LINE\" SUBURB POSTCODE STATE [PHONE]\n"
      "  import FILE      (one person a line: FAMILY|GIVEN|ADDRESS LINE|SUBURB|POSTCODE|STATE"
      "[|PHONE])\n"
      "  addresses \"TYPED ADDRESS\" [SUBURB]\n"
      "  names FAMILY [GIVEN]\n"
      "  phone NUMBER\n"
      "  people\n\n"
      "The password of the user logging on (also the administrator's first password) is read "
      "from the environment variable ADDRESS_BOOK_PASSWORD, never from the command line.");
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) std::exit(*Code);
  Options.Command = App.Remaining();
  CheckOptions(Options);
  return Options;
}

// Whether the command changes the database (it cannot run on files this user may not write).
bool ChangesTheBook(const std::string& Command) { return Command == "add" || Command == "import"; }

std::unique_ptr<TAddressBookDb> OpenBook(const TOptions& Options) {
  auto Book = std::make_unique<TAddressBookDb>();
  // No screen: the configuration manager's mandatory-update question is not asked, and the
  // wait form and messages go to the headless stand-ins.
  Book->SupressMandatoryCheck = true;
  Book->DefaultAdminUserName = AnsiString(Options.Admin);
  if (const char* Password = std::getenv("ADDRESS_BOOK_PASSWORD")) {
    Book->DefaultAdminInitialPassword = AnsiString(Password);
  }
  if (Options.Server.empty() && Options.Http.empty()) {
    // A local database is made when its files are missing. One whose files this user may not
    // write is searched read only; a change of it is refused, saying why.
    std::uint16_t Mode = Sharevault::DbCreate;
    if (std::ifstream(Options.Db + ".VDB")) {
      Mode = Sharevault::DbOpenReadWrite;
      if (const std::string Why = Sharevault::WhyDbNotWritable(Platform::Utf8ToUnicode(Options.Db));
          !Why.empty()) {
        if (ChangesTheBook(Options.Command[0]))
          throw Platform::Exception(Options.Db + " cannot be changed: " + Why);
        Mode = Sharevault::DbOpenReadOnly;
      }
    }
    Book->Create(AnsiString(Options.Db), Mode, "", "", 0, false);
    return Book;
  }
  if (!Options.PersonalityFile.empty()) {
    Book->SetPersonality(AnsiString(FirstLineOf(Options.PersonalityFile)));
  }
  if (!Options.Http.empty()) {
    Book->Create(AnsiString(Options.Db), Sharevault::DbOpenReadWrite, "", AnsiString(Options.Http),
                 0, true);
  } else {
    const auto [Host, Port] = ServerAddress(Options.Server);
    Book->Create(AnsiString(Options.Db), Sharevault::DbOpenReadWrite, "", AnsiString(Host), Port,
                 false);
  }
  if (!Book->Opened()) throw Platform::Exception("the server did not admit this client");
  return Book;
}

std::string Text(const AnsiString& Value) { return Value.ToStdString(); }

void PrintPerson(TKVDbName* Person) {
  std::cout << "  " << Text(Person->FullFriendlyName());
  if (TKVDbAddressOnly* Address = Person->GetAddressObj()) {
    std::cout << ", " << Text(Address->Address1()) << ", " << Text(Address->Address2());
  }
  if (!Person->PhoneNumber().IsEmpty()) std::cout << ", phone " << Text(Person->PhoneNumber());
  std::cout << "\n";
}

// The fields of one person to add: family, given, address line, suburb, postcode, state and
// an optional phone.
using TPersonFields = std::vector<std::string>;

// Adds the person of Fields at its address (found or made, with its suburb); the text of what
// went wrong, empty when the person was added and linked.
std::string AddPerson(TAddressBookDb& Book, const TPersonFields& Fields, TKVDbName*& Added) {
  Added = nullptr;
  // A fresh list from the index: another process may have added the address since.
  Book.SecondaryIndexStringList(Sharevault::idx0, true);
  TKVDbAddressOnly* Address =
      Book.FindCreateAddress(Sharevault::idx0, AnsiString(Fields[2]), AnsiString(Fields[3]),
                             AnsiString(Fields[4]), AnsiString(Fields[5]), "AUSTRALIA");
  if (Address == nullptr) return "the address could not be found or made";
  auto* Person = new TKVDbName(nullptr, nullptr);
  Person->SetFamilyName(AnsiString(Fields[0]));
  Person->SetGivenNames(AnsiString(Fields[1]));
  Person->SetFamiliarName(AnsiString(Fields[1]));
  if (Fields.size() == 7) Person->SetPhoneNumber(AnsiString(Fields[6]));
  // The database owns the person from here on; the address learns its new resident.
  if (!Book.WriteIndexedObject(Person)) return "the person could not be stored";
  if (!Person->SetAddressObj(Address)) return "the person could not be linked to the address";
  Added = Person;
  return std::string();
}

bool MayEnterData(TAddressBookDb& Book) {
  if ((Book.CurrentDbPrivilages() & DataEntry) != 0) return true;
  std::cout << "user " << Text(Book.CurrentUserName()) << " may not enter data\n";
  return false;
}

int Add(TAddressBookDb& Book, const std::vector<std::string>& Args) {
  if (!MayEnterData(Book)) return 1;
  TKVDbName* Person = nullptr;
  const std::string Failure = AddPerson(Book, TPersonFields(Args.begin() + 1, Args.end()), Person);
  if (!Failure.empty()) {
    std::cout << Failure << "\n";
    return 1;
  }
  std::cout << "added:\n";
  PrintPerson(Person);
  return 0;
}

// The fields of one import line, split at "|"; empty for a line without 6 or 7 of them.
TPersonFields ImportFields(const std::string& Line) {
  TPersonFields Fields;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t Bar = Line.find('|', Start);
    Fields.push_back(Line.substr(Start, Bar == std::string::npos ? Bar : Bar - Start));
    if (Bar == std::string::npos) break;
    Start = Bar + 1;
  }
  if (Fields.size() < 6 || Fields.size() > 7) Fields.clear();
  return Fields;
}

int Import(TAddressBookDb& Book, const std::vector<std::string>& Args) {
  if (!MayEnterData(Book)) return 1;
  // Said before the file is opened: a program feeding a pipe opens its end after this line,
  // so it never waits on a reader that will not come.
  std::cout << "importing " << Args[1] << std::endl;
  std::ifstream File(Args[1]);
  if (!File) {
    std::cout << "cannot read " << Args[1] << "\n";
    return 1;
  }
  int Failed = 0;
  std::string Line;
  while (std::getline(File, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.empty()) continue;
    const TPersonFields Fields = ImportFields(Line);
    TKVDbName* Person = nullptr;
    const std::string Failure =
        Fields.empty() ? "not 6 or 7 fields" : AddPerson(Book, Fields, Person);
    if (Failure.empty()) {
      std::cout << "added:";
      PrintPerson(Person);
    } else {
      std::cout << "not added: " << Line << ": " << Failure << "\n";
      ++Failed;
    }
    // Line by line: a program feeding a pipe sees each line's outcome before it sends the next.
    std::cout.flush();
  }
  return Failed == 0 ? 0 : 1;
}

// What the address dialog shows while the address is typed: a window of the address keys
// around it, the best row marked, the street name completed when typed in part.
int Addresses(TAddressBookDb& Book, const std::vector<std::string>& Args) {
  // A fresh list from the index: other processes may have added addresses since.
  Book.SecondaryIndexStringList(Sharevault::idx0, true);
  AnsiString Line(Args[1]), No, Name, Type;
  int Matched = 0, Best = 0;
  Rowmill::TTwoDArrayOfAnsiString Rows;
  Rowmill::TArrayofInteger Numbers;
  const AnsiString Suburb(Args.size() == 3 ? Args[2] : std::string());
  // Without a suburb a window of rows around the typed address; with one, the rows of that
  // street in that suburb.
  const bool Found = Book.SearchAddresses(Sharevault::idx0, Suburb.IsEmpty() ? WindowRows : 0, Line,
                                          No, Name, Type, Matched, Best, Rows, Numbers, Suburb);
  std::cout << "typed \"" << Args[1] << "\"" << (Suburb.IsEmpty() ? "" : " in " + Args[2])
            << ": street " << Text(Name) << (Type.IsEmpty() ? "" : " " + Text(Type)) << ", number "
            << Text(No) << ", " << Matched << " characters matched, "
            << (Found ? "found" : "not found") << "\n";
  for (int Row = 0; Row < Rows.Length(); ++Row) {
    const Rowmill::TArrayOfAnsiStrings& Fields = Rows[Row];
    std::cout << (Row == Best ? "  > " : "    ");
    for (int F = 0; F < 4 && F < Fields.Length(); ++F) {
      std::cout << (F > 0 ? " | " : "") << Text(Fields[F]);
    }
    std::cout << "\n";
  }
  return 0;
}

int Names(TAddressBookDb& Book, const std::vector<std::string>& Args) {
  Book.SecondaryIndexStringList(Sharevault::idx1, true);
  AnsiString Surname(Args[1]), Given(Args.size() == 3 ? Args[2] : std::string());
  int Matched = 0;
  Rowmill::TTwoDArrayOfAnsiString Rows;
  Rowmill::TArrayofInteger Numbers;
  // Every key of the family (whose given or familiar name begins with the typed one).
  Book.SearchNames(Sharevault::idx1, NameSeparator, -1, Surname, Given, Matched, Rows, Numbers, 1);
  std::cout << "names \"" << Args[1] << (Args.size() == 3 ? " " + Args[2] : std::string())
            << "\": " << Rows.Length() << " found\n";
  for (int Row = 0; Row < Numbers.Length(); ++Row) {
    if (auto* Person = dynamic_cast<TKVDbName*>(Book.ReadFileObjectByIndex(Numbers[Row]))) {
      PrintPerson(Person);
    }
  }
  return 0;
}

int Phone(TAddressBookDb& Book, const std::vector<std::string>& Args) {
  AnsiString Matched;
  Rowmill::TArrayofObjects People;
  const Rowmill::TTwoDArrayOfAnsiString Rows =
      Book.FindPhoneNumber(Matched, People, AnsiString(Args[1]));
  std::cout << "phone \"" << Args[1] << "\": " << (Rows.Length() == 0 ? 0 : Rows.Length() - 1)
            << " found\n";
  for (int Row = 0; Row < Rows.Length(); ++Row) {
    std::cout << "  ";
    for (int F = 0; F < Rows[Row].Length(); ++F) {
      std::cout << (F > 0 ? " | " : "") << Text(Rows[Row][F]);
    }
    std::cout << "\n";
  }
  return 0;
}

int People(TAddressBookDb& Book) {
  const auto Keys = Book.SecondaryIndexStringList(Sharevault::idx1, true);
  const int Count = Keys != nullptr ? Keys->Count() : 0;
  std::cout << Count << " people\n";
  for (int I = 0; I < Count; ++I) {
    if (auto* Person = dynamic_cast<TKVDbName*>(Book.ReadFileObjectByIndex(Keys->ObjectNo(I)))) {
      PrintPerson(Person);
    }
  }
  return 0;
}

int Run(const TOptions& Options) {
  std::unique_ptr<TAddressBookDb> Book = OpenBook(Options);
  const std::string User = Options.User.empty() ? Options.Admin : Options.User;
  const char* Password = std::getenv("ADDRESS_BOOK_PASSWORD");
  if (!Book->Logon(AnsiString(User), AnsiString(Password != nullptr ? Password : ""))) {
    std::cout << "log-on of " << (User.empty() ? "(no user)" : User) << " refused\n";
    return 1;
  }
  const std::string& Command = Options.Command[0];
  if (Command == "init") {
    std::cout << "logged on as " << Text(Book->CurrentUserName()) << " to "
              << (Book->RemoteFile() ? Text(Book->ServerDbName()) : Options.Db) << "\n";
    return 0;
  }
  if (Command == "add") return Add(*Book, Options.Command);
  if (Command == "import") return Import(*Book, Options.Command);
  if (Command == "addresses") return Addresses(*Book, Options.Command);
  if (Command == "names") return Names(*Book, Options.Command);
  if (Command == "phone") return Phone(*Book, Options.Command);
  return People(*Book);
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions Options = ParseOptions(argc, argv);
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  // Sets the data versions of the business layer's records.
  KvDbGeneralBaseObjs::KvDbGeneralBaseObjsStartUp();
  KVDbGeneralObj::KVDbGeneralObjStartUp();
  Farvault::FarvaultStartUp();
  KVHTTPConnection::HttpStartUp();
  int Code = 1;
  try {
    Code = Run(Options);
  } catch (const std::exception& E) {
    std::cerr << "address_book: " << E.what() << "\n";
  }
  KVHTTPConnection::HttpShutDown();
  Farvault::FarvaultShutDown();
  KVDbGeneralObj::KVDbGeneralObjShutDown();
  Keepsake::KeepsakeShutDown();
  return Code;
}
