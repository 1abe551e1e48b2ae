// A database whose objects are saved as stored business objects, its supplementary indexes
// kept by the engine.

#include <memory>

#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Stowbench/Fixture/FixtureClasses.h"
#include "Stowbench/Fixture/StowbenchFixture.h"

namespace StowbenchFixture {
namespace {

using Bytewell::AnsiString;
using Sharevault::TKVMultiUserDbBaseObj;

// The stock database as an application declares it: stock codes in .VX0, supplier names and
// note keys in .VX1.
class TStockDb : public Sharevault::TKVMultiUserDBObjectFile {
 protected:
  void LoadIndexs() override {
    AddIndex(
        [](TKVMultiUserDbBaseObj* Obj) {
          auto* Item = dynamic_cast<TStockItem*>(Obj);
          return Item ? Item->Code : AnsiString();
        },
        Sharevault::idx0, false);
    AddIndex(
        [](TKVMultiUserDbBaseObj* Obj) {
          if (auto* Supplier = dynamic_cast<TSupplier*>(Obj)) return Supplier->Name;
          if (auto* Note = dynamic_cast<TStockNote*>(Obj)) return Note->Key;
          return AnsiString();
        },
        Sharevault::idx1, false);
  }
};

template <class T>
std::int32_t Save(Sharevault::TKVMultiUserDBObjectFile& Db, std::unique_ptr<T> Object) {
  T* Saved = Object.release();  // the database's index object owns it from the save on
  if (!Db.WriteIndexedObject(Saved)) throw Platform::Exception("Fixture save refused");
  return Saved->index();
}

}  // namespace

TIndexedDatabase MakeIndexedDatabase(const std::string& Base, int ItemCount) {
  TIndexedDatabase Made;
  TStockDb Db;
  Db.Open(AnsiString(Base.c_str()), Sharevault::DbCreate);
  // One run of saves: the index files are written once, at its end.
  Db.StartBulkUpDate();
  for (int I = 0; I < ItemCount; ++I) {
    auto Item = std::make_unique<TStockItem>(nullptr, nullptr);
    Item->Code = AnsiString(("STK-" + std::to_string(100000 + I)).c_str());
    Item->Text = AnsiString(std::string(static_cast<std::size_t>(I % 3 == 0   ? 8
                                                                 : I % 3 == 1 ? 80
                                                                              : 250),
                                        'x')
                                .c_str());
    Made.Items.push_back(Save(Db, std::move(Item)));
  }
  for (const char* Name : {"Supplier:North", "Supplier:South:Depot", "Plain Supplier"}) {
    auto Supplier = std::make_unique<TSupplier>(nullptr, nullptr);
    Supplier->Name = AnsiString(Name);
    Made.Suppliers.push_back(Save(Db, std::move(Supplier)));
  }
  for (const std::string& Key : {std::string("W\0i\0d\0e\0", 8), std::string("N\0o\0t\0e\0", 8)}) {
    auto Note = std::make_unique<TStockNote>(nullptr, nullptr);
    Note->Key = AnsiString(std::string_view(Key));
    Made.Notes.push_back(Save(Db, std::move(Note)));
  }
  Db.EndBulkUpDate();
  if (ItemCount > 0) {
    Made.DeletedItem = Made.Items.back();
    if (!Db.DeleteObject(Made.DeletedItem)) throw Platform::Exception("Fixture delete refused");
  }
  return Made;
}

}  // namespace StowbenchFixture
