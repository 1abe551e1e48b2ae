// engine_growth: the operations whose cost may grow with a database, on the engine, SQLite and
// LMDB in one run: opening a store of N objects and closing it again, the first new object
// after opening, the second, the 50 after the first and 50 in a warm process, a walk over every
// object, and, on a store of K keyed objects, lookups by key, saves that file a new key and saves
// that change a key, beside one write of the engine's key list (what a keyed save writes whole).
// Prints µs per operation for every size side by side, and the engine's ratio to SQLite. See
// bench/README.md.
//
//   engine_growth [--objects N,N,...] [--keys K,K,...] [--ops M] [--stores a,b,...]
//                 [--folder DIR]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "GrowthStore.h"

namespace EngineGrowth {

std::string KeyText(std::int64_t I) {
  // A multiplicative scramble of the number, so that keys do not sort in object order.
  const std::uint64_t Mixed = static_cast<std::uint64_t>(I) * 0x9E3779B97F4A7C15ULL;
  char Text[24];
  std::snprintf(Text, sizeof Text, "k%015llx", static_cast<unsigned long long>(Mixed >> 4));
  return Text;
}

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t PayloadSize = 100;
constexpr int OpenRepeats = 5;
constexpr int FirstNewRepeats = 3;
// After an open, the new objects timed one by one after the first: the second, the 50 after the
// first (what a process pays while it learns the file's free blocks), and the 50 after the
// first 1400 (a warm process: 1400 new objects are more than the engine's free-space pass took
// at a million objects when it read one window per new object).
constexpr int LaterNews = 50;
constexpr int WarmFrom = 1400;
// Opens whose first keyed saves are timed, per size of the key list.
constexpr int FirstKeyedRepeats = 3;

struct TOptions {
  std::vector<std::int64_t> Objects{1000, 10000, 100000, 1000000};
  // An index file holds at most 60000 keys: the largest size leaves room for the new keys
  // the saves file (one untimed, then --ops of them).
  std::vector<std::int64_t> Keys{1000, 10000, 59800};
  int Ops = 100;
  std::vector<std::string> Stores{"engine", "sqlite-off", "lmdb"};
  std::string Folder;
};

std::unique_ptr<TGrowthStore> MakeStore(const std::string& Name) {
  if (Name == "engine") return MakeEngineGrowth();
  if (Name == "sqlite-off") return MakeSqliteGrowth();
  if (Name == "lmdb") return MakeLmdbGrowth();
  throw std::invalid_argument("unknown store " + Name);
}

double Micros(TClock::duration D) { return std::chrono::duration<double, std::micro>(D).count(); }

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

std::vector<std::string> Split(const std::string& Text) {
  std::vector<std::string> Items;
  std::stringstream In(Text);
  for (std::string Item; std::getline(In, Item, ',');) {
    if (!Item.empty()) Items.push_back(Item);
  }
  return Items;
}

std::vector<std::int64_t> Numbers(const std::string& Text) {
  std::vector<std::int64_t> Values;
  for (const std::string& Item : Split(Text)) Values.push_back(std::stoll(Item));
  return Values;
}

TOptions Parse(int Argc, char** Argv) {
  TOptions Options;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "--help") {
      std::cout << "usage: engine_growth [--objects N,N,...] [--keys K,K,...] [--ops M]\n"
                   "                     [--stores engine,sqlite-off,lmdb] [--folder DIR]\n";
      std::exit(0);
    }
    if (I + 1 >= Argc) throw std::invalid_argument(Arg + " needs a value");
    const std::string Value = Argv[++I];
    if (Arg == "--objects") {
      Options.Objects = Numbers(Value);
    } else if (Arg == "--keys") {
      Options.Keys = Numbers(Value);
    } else if (Arg == "--ops") {
      Options.Ops = std::stoi(Value);
    } else if (Arg == "--stores") {
      Options.Stores = Split(Value);
    } else if (Arg == "--folder") {
      Options.Folder = Value;
    } else {
      throw std::invalid_argument("unknown option " + Arg);
    }
  }
  return Options;
}

// Results: operation -> size -> store -> µs per operation.
using TResults = std::map<std::string, std::map<std::int64_t, std::map<std::string, double>>>;

std::filesystem::path FreshFolder(const std::filesystem::path& Root, const std::string& Name) {
  const std::filesystem::path Folder = Root / Name;
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  return Folder;
}

void MeasureObjects(TGrowthStore& Store, const std::string& Folder, std::int64_t N,
                    TResults& Results) {
  Store.Build(Folder, N, 0, PayloadSize);
  const std::string Payload(PayloadSize, 'n');
  std::vector<double> Opens;
  std::vector<double> Closes;
  for (int R = 0; R < OpenRepeats; ++R) {
    auto Start = TClock::now();
    Store.Open(Folder);
    Opens.push_back(Micros(TClock::now() - Start));
    Start = TClock::now();
    Store.Close();
    Closes.push_back(Micros(TClock::now() - Start));
  }
  Results["open"][N][Store.Name()] = Median(Opens);
  Results["close after open"][N][Store.Name()] = Median(Closes);
  std::vector<double> Firsts;
  for (int R = 0; R < FirstNewRepeats; ++R) {
    Store.Open(Folder);
    const auto Start = TClock::now();
    Store.New(Payload, std::string());
    Firsts.push_back(Micros(TClock::now() - Start));
    Store.Close();
  }
  Results["first new after open"][N][Store.Name()] = Median(Firsts);
  std::vector<double> Seconds;
  std::vector<double> Laters;
  std::vector<double> Warms;
  for (int R = 0; R < FirstNewRepeats; ++R) {
    Store.Open(Folder);
    Store.New(Payload, std::string());
    for (int I = 1; I < WarmFrom + LaterNews; ++I) {
      const auto Start = TClock::now();
      Store.New(Payload, std::string());
      const double Took = Micros(TClock::now() - Start);
      if (I == 1) Seconds.push_back(Took);
      if (I <= LaterNews) Laters.push_back(Took);
      if (I >= WarmFrom) Warms.push_back(Took);
    }
    Store.Close();
  }
  Results["second new after open"][N][Store.Name()] = Median(Seconds);
  Results["new 2 to 51 after open, median"][N][Store.Name()] = Median(Laters);
  Results["new 1401 to 1450 after open, median"][N][Store.Name()] = Median(Warms);
  Store.Open(Folder);
  const auto Start = TClock::now();
  const std::int64_t Walked = Store.Walk();
  const double Took = Micros(TClock::now() - Start);
  Store.Close();
  if (Walked != N + FirstNewRepeats + FirstNewRepeats * (WarmFrom + LaterNews)) {
    throw std::runtime_error(Store.Name() + ": walk found " + std::to_string(Walked));
  }
  Results["walk, per object"][N][Store.Name()] = Took / static_cast<double>(Walked);
  // The walk in file order, in a store just opened as well: nothing read is held yet.
  Store.Open(Folder);
  const auto FileOrderStart = TClock::now();
  const std::int64_t InFileOrder = Store.WalkInFileOrder();
  const double FileOrderTook = Micros(TClock::now() - FileOrderStart);
  Store.Close();
  if (InFileOrder != Walked) {
    throw std::runtime_error(Store.Name() + ": walk in file order found " +
                             std::to_string(InFileOrder));
  }
  Results["walk in file order, per object"][N][Store.Name()] =
      FileOrderTook / static_cast<double>(InFileOrder);
}

// What a keyed save cannot go below: the bytes of the list it writes (the file List as the saves
// left it), written once over a file of the same size beside it, as a save writes over the
// blocks its side file has; the median of Repeats writes.
double WriteOnce(const std::string& List, int Repeats) {
  std::string Bytes;
  {
    std::FILE* In = std::fopen(List.c_str(), "rb");
    if (In == nullptr) throw std::runtime_error("cannot read " + List);
    char Buffer[65536];
    for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, In)) > 0;)
      Bytes.append(Buffer, Got);
    std::fclose(In);
  }
  const std::string Copy = List + ".write-once";
  std::FILE* Out = std::fopen(Copy.c_str(), "w+b");
  if (Out == nullptr) throw std::runtime_error("cannot write " + Copy);
  const int Fd = ::fileno(Out);
  std::vector<double> Writes;
  for (int R = 0; R <= Repeats; ++R) {
    // The list differs from the last write in one byte, as each save's list differs.
    Bytes[Bytes.size() / 2] = static_cast<char>(R);
    const auto Start = TClock::now();
    const ssize_t Wrote = ::pwrite(Fd, Bytes.data(), Bytes.size(), 0);
    const double Took = Micros(TClock::now() - Start);
    if (Wrote != static_cast<ssize_t>(Bytes.size())) throw std::runtime_error("short write");
    // The first write fills a new file; the others write over its blocks.
    if (R > 0) Writes.push_back(Took);
  }
  std::fclose(Out);
  std::filesystem::remove(Copy);
  return Median(Writes);
}

void MeasureKeys(TGrowthStore& Store, const std::string& Folder, std::int64_t K, int Ops,
                 TResults& Results) {
  Store.Build(Folder, K, K, PayloadSize);
  Store.Open(Folder);
  std::uint64_t Seed = 12345;
  const auto Pick = [&] {
    Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>((Seed >> 33) % static_cast<std::uint64_t>(K)) + 1;
  };
  const int Lookups = Ops * 10;
  auto Start = TClock::now();
  for (int I = 0; I < Lookups; ++I) {
    if (!Store.Lookup(KeyText(Pick()))) throw std::runtime_error(Store.Name() + ": key missed");
  }
  Results["lookup by key"][K][Store.Name()] = Micros(TClock::now() - Start) / Lookups;

  // The first new object after opening is measured on its own (first new after open).
  const std::string Payload(PayloadSize, 'n');
  Store.New(Payload, "new" + KeyText(K + 1));
  Start = TClock::now();
  for (int I = 1; I <= Ops; ++I) Store.New(Payload, "new" + KeyText(K + I + 1));
  Results["save filing a new key"][K][Store.Name()] = Micros(TClock::now() - Start) / Ops;

  std::vector<std::string> Old;
  for (int I = 1; I <= Ops; ++I) Old.push_back(KeyText(I * (K / Ops)));
  Store.Prepare(Old);
  Start = TClock::now();
  for (const std::string& Key : Old) Store.ChangeKey(Key, "chg" + Key);
  Results["save changing a key"][K][Store.Name()] = Micros(TClock::now() - Start) / Ops;
  Store.Close();

  // A process's first keyed save, after one lookup by key read the list, beside its second:
  // each changes the key of an object a timed save filed above.
  std::vector<double> FirstLookups;
  std::vector<double> FirstSaves;
  std::vector<double> SecondSaves;
  for (int R = 0; R < FirstKeyedRepeats && 2 * R + 2 <= Ops; ++R) {
    Store.Open(Folder);
    Start = TClock::now();
    if (!Store.Lookup("new" + KeyText(K + 1))) throw std::runtime_error(Store.Name() + ": missed");
    FirstLookups.push_back(Micros(TClock::now() - Start));
    for (int I = 2 * R + 2; I <= 2 * R + 3; ++I) {
      const std::string Key = "new" + KeyText(K + I);
      Start = TClock::now();
      Store.ChangeKey(Key, "fst" + Key);
      (I == 2 * R + 2 ? FirstSaves : SecondSaves).push_back(Micros(TClock::now() - Start));
    }
    Store.Close();
  }
  if (!FirstSaves.empty()) {
    Results["first lookup by key after open"][K][Store.Name()] = Median(FirstLookups);
    Results["first save changing a key after it"][K][Store.Name()] = Median(FirstSaves);
    Results["second save changing a key after it"][K][Store.Name()] = Median(SecondSaves);
  }
  const std::string ListFile = Store.KeyListFile(Folder);
  if (!ListFile.empty()) {
    Results["write of the key list once"][K][Store.Name()] = WriteOnce(ListFile, Ops);
  }
}

void Print(const TResults& Results, const std::vector<std::string>& Stores) {
  std::printf("µs per operation\n");
  for (const auto& [Operation, Sizes] : Results) {
    std::printf("\n%s\n%-10s", Operation.c_str(), "size");
    for (const std::string& Store : Stores) std::printf(" %14s", Store.c_str());
    std::printf(" %14s\n", "engine/sqlite");
    for (const auto& [Size, ByStore] : Sizes) {
      std::printf("%-10lld", static_cast<long long>(Size));
      for (const std::string& Store : Stores) {
        const auto Found = ByStore.find(Store);
        if (Found == ByStore.end()) {
          std::printf(" %14s", "-");
        } else {
          std::printf(" %14.2f", Found->second);
        }
      }
      const auto Engine = ByStore.find("engine");
      const auto Sqlite = ByStore.find("sqlite-off");
      if (Engine != ByStore.end() && Sqlite != ByStore.end() && Sqlite->second > 0) {
        std::printf(" %14.2f", Engine->second / Sqlite->second);
      }
      std::printf("\n");
    }
  }
}

}  // namespace
}  // namespace EngineGrowth

int main(int Argc, char** Argv) {
  using namespace EngineGrowth;
  try {
    const TOptions Options = Parse(Argc, Argv);
    const bool OwnFolder = Options.Folder.empty();
    const std::filesystem::path Root =
        OwnFolder
            ? std::filesystem::temp_directory_path() /
                  ("engine_growth." + std::to_string(TClock::now().time_since_epoch().count()))
            : std::filesystem::path(Options.Folder);
    TResults Results;
    for (const std::string& Name : Options.Stores) {
      for (const std::int64_t N : Options.Objects) {
        std::fprintf(stderr, "%s: %lld objects\n", Name.c_str(), static_cast<long long>(N));
        const auto Store = MakeStore(Name);
        MeasureObjects(*Store, FreshFolder(Root, Name + "-objects"), N, Results);
      }
      for (const std::int64_t K : Options.Keys) {
        std::fprintf(stderr, "%s: %lld keys\n", Name.c_str(), static_cast<long long>(K));
        const auto Store = MakeStore(Name);
        MeasureKeys(*Store, FreshFolder(Root, Name + "-keys"), K, Options.Ops, Results);
      }
      std::filesystem::remove_all(Root / (Name + "-objects"));
      std::filesystem::remove_all(Root / (Name + "-keys"));
    }
    if (OwnFolder) std::filesystem::remove_all(Root);
    Print(Results, Options.Stores);
    return 0;
  } catch (const std::exception& E) {
    std::cerr << "engine_growth: " << E.what() << "\n";
    return 1;
  }
}
