/*
 * Lays out the folder a load runs in and opens clients on the server that serves it.
 * PrepareLoadSetting starts from an emptied served folder, lets the engine make the database, then
 * writes the access rights; OpenLoadClient connects later, once a server runs on that folder.
 */
#include "Relayhost/Load/LoadSetting.h"

#include <filesystem>
#include <fstream>

#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Relayload {

TLoadSetting PrepareLoadSetting(const std::string& Dir) {
  TLoadSetting Setting{Dir + "/served", Dir + "/served/Load", Dir + "/load.vsa"};
  std::error_code Error;
  std::filesystem::remove_all(Setting.Served, Error);
  // create_directories answers false for a folder that is already there, so a removal that failed
  // above ends here too.
  if (!std::filesystem::create_directories(Setting.Served, Error))
    throw Platform::Exception("cannot make " + Setting.Served);
  {
    // The block ends Db's life before the setting is handed out.
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(AnsiString(Setting.DbBase.c_str()), Sharevault::DbCreate);
  }
  std::ofstream Vsa(Setting.Vsa, std::ios::binary | std::ios::trunc);
  Vsa << "[AUTHORIZE]\n"
      << LoadPersonality << "=\n127.0.0.1=\n"
      << "[DATABASES]\nLOAD=\n"
      << "[LOAD]\n"
      << LoadPersonality << "=\n127.0.0.1=\n";
  // The stream buffers its text, so a failed write may show only at the flush; the destructor
  // would pass over it silently.
  if (!Vsa.flush()) throw Platform::Exception("cannot write " + Setting.Vsa);
  return Setting;
}

std::unique_ptr<Farvault::TKVMultiUserDBRemote> OpenLoadClient(int Port, const std::string& DbName,
                                                               const std::string& Personality,
                                                               bool Http) {
  auto Db = std::make_unique<Farvault::TKVMultiUserDBRemote>();
  Db->SetPersonality(AnsiString(Personality.c_str()));
  // The gateway's text carries its port; its path is the gateway's default.
  const std::string Server = Http ? "127.0.0.1:" + std::to_string(Port) : "127.0.0.1";
  Db->Create(AnsiString(DbName.c_str()), Sharevault::DbOpenReadWrite, AnsiString(),
             AnsiString(Server.c_str()), Http ? 0 : Port, Http);
  return Db;
}

}  // namespace Relayload
