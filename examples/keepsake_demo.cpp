// Stores a few contacts, each with an address, into an object file, reopens the file and
// prints what it reads back.
//
//   keepsake_demo [file]     (default: contacts.kvo in the current folder)
//
// It shows the road every stored class takes: declare the class with KV_PERSISTENT_CLASS,
// register it at start-up, set the data version once, then Store and Load its fields in one
// fixed order, guarding fields added later by the data version they were stored with.

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/TKVObjectFile.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/Exception.h"
#include "ProgramOptions/ProgramOptions.h"

namespace {

using Bytewell::AnsiString;
using Keepsake::TKVPersistFileObject;
using Platform::TObject;
using Platform::TStream;
using Platform::UnicodeString;

// Data versions of this program's stored form: version 2 added the address's postcode.
constexpr std::uint16_t CurrentDataVersion = 2;
// With 1 passed to SetCurrentVersion as the lowest, records from before the postcode stay within
// the declared range, which is why TAddress::Load still has a branch for them.
constexpr std::uint16_t LowestDataVersion = 1;
// Kept apart from CurrentDataVersion: when that rises for a later field, the test in
// TAddress::Load must still compare with 2.
constexpr std::uint16_t PostcodeVersion = 2;

class TAddress : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TAddress, TKVPersistFileObject)

 public:
  TAddress(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  // The order and string kind of these writes are the stored format, and Load has to mirror them.
  // Nothing is conditional here, because new records are written in the current form only.
  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Street);
    WriteStrmString(S, City);
    WriteStrmString(S, Postcode);
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Street = ReadStrmUnicodeString(S);
    City = ReadStrmUnicodeString(S);
    // A version 1 record has no postcode, so 1 >= 2 fails and the read is skipped, leaving
    // Postcode empty; reading anyway would eat bytes that belong to whatever follows. At version 2
    // the string is there and must be consumed.
    if (FVersion >= PostcodeVersion) Postcode = ReadStrmAnsiString(S);
  }

  UnicodeString Street;
  UnicodeString City;
  AnsiString Postcode;
};

class TContact : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TContact, TKVPersistFileObject)

 public:
  TContact(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Name);
    WriteStrmString(S, Email);
    // The address is written inside the contact's own record, and the contact keeps ownership. The
    // pointer is null for a contact without an address.
    WriteStrmObject(&S, Address.get());
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Name = ReadStrmUnicodeString(S);
    Email = ReadStrmAnsiString(S);
    // Hands over this contact as MakeContact does when it builds an address; the assignment frees
    // any address held before.
    Address = ReadStrmObjectAs<TAddress>(&S, this);
  }

  UnicodeString Name;
  AnsiString Email;
  std::unique_ptr<TAddress> Address;  // owned; nullptr when the contact has none
};

// Street alone decides whether there is an address: when it is null, City and Postcode are
// ignored.
std::unique_ptr<TContact> MakeContact(const char16_t* Name, const char* Email,
                                      const char16_t* Street, const char16_t* City,
                                      const char* Postcode) {
  auto Contact = std::make_unique<TContact>(nullptr, nullptr);
  Contact->Name = Name;
  Contact->Email = Email;
  if (Street != nullptr) {
    // The address gets a plain pointer back to its contact. It stays good after the return, since
    // moving the unique_ptr does not move the contact on the heap.
    Contact->Address = std::make_unique<TAddress>(nullptr, Contact.get());
    Contact->Address->Street = Street;
    Contact->Address->City = City;
    Contact->Address->Postcode = Postcode;
  }
  return Contact;
}

std::string Utf8(const UnicodeString& Text) { return Platform::UnicodeToUtf8(Text); }

void Print(const TContact& Contact) {
  std::cout << "  " << Utf8(Contact.Name) << " <" << Contact.Email.ToStdString() << ">";
  if (Contact.Address) {
    std::cout << ", " << Utf8(Contact.Address->Street) << ", " << Utf8(Contact.Address->City) << " "
              << Contact.Address->Postcode.ToStdString();
  } else {
    std::cout << ", no address";
  }
  std::cout << "  (stored with data version " << Contact.Version() << ")\n";
}

int Run(const UnicodeString& FileName) {
  std::vector<std::unique_ptr<TContact>> Contacts;
  Contacts.push_back(MakeContact(u"Ada Lovelace", "ada@example.org", u"12 St James's Square",
                                 u"London", "SW1Y 4JH"));
  Contacts.push_back(MakeContact(u"Jos\u00E9 Mart\u00EDnez", "jose@example.org", u"Calle Mayor 3",
                                 u"Madrid", "28013"));
  // The contact without an address, taking the null path through Store, Load and Print.
  Contacts.push_back(MakeContact(u"\u674E\u96F7", "li@example.org", nullptr, nullptr, nullptr));

  {
    // The inner block destroys the writing object before the same file is opened for reading
    // below.
    Keepsake::TKVObjectFile File(FileName, Keepsake::fmObjFileCreate);
    for (const auto& Contact : Contacts) File.WriteObject(Contact.get());
    File.Close();  // writes the register list; raises if it cannot
  }
  std::cout << "Stored " << Contacts.size() << " contacts in " << Utf8(FileName) << " (format "
            << Keepsake::TKVObjectFile::ObjectFileFormat(AnsiString(FileName)) << ")\n";

  Keepsake::TKVObjectFile File(FileName, Keepsake::fmObjFileRead);
  std::cout << "Read back:\n";
  // Contacts still holds the originals, and its size says how many records to read: three written,
  // three read.
  for (std::size_t I = 0; I < Contacts.size(); ++I) {
    std::unique_ptr<TKVPersistFileObject> Object = File.ReadObject(nullptr, nullptr);
    // The cast gives null for an object of another class and for no object at all, so one test
    // covers both.
    const auto* Contact = dynamic_cast<const TContact*>(Object.get());
    if (Contact == nullptr) {
      std::cerr << "record " << I << " is not a contact\n";
      return 1;
    }
    Print(*Contact);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{
      "Stores a few contacts, each with an address, into an object file, reopens the file and "
      "prints what it reads back.",
      "keepsake_demo"};
  std::string File = "contacts.kvo";
  App.Add("FILE", File, "the object file to write (made anew)").ShowDefault();
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  Keepsake::KeepsakeStartUp();
  // TAddress is listed too, as its objects are stored within contacts.
  Keepsake::RegPersistentClasses({&TContact::StaticClass(), &TAddress::StaticClass()});
  // Stays 1 if an exception cuts Run short.
  int Result = 1;
  try {
    Keepsake::SetCurrentVersion(CurrentDataVersion, LowestDataVersion);
    Result = Run(Platform::Utf8ToUnicode(File));
  } catch (const Platform::Exception& E) {
    std::cerr << "keepsake_demo: " << E.what() << '\n';
  }
  // Run's contacts and files are gone by now, even after an exception, so they are not counted as
  // left over. A leftover is reported but does not change the exit code.
  const int Left = Keepsake::KeepsakeShutDown();
  if (Left != 0) std::cerr << "keepsake_demo: " << Left << " stored objects were never freed\n";
  return Result;
}
