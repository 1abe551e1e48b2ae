/*
 * Moves the window's place and four texts between the settings store and the members that hold
 * them. Reading takes in all eight values first and then settles ConfigFile through OpenConfigFile
 * and UseConfigFile. Writing stores the texts held but takes the place from its argument and
 * leaves Form as it is. A failure in either direction is raised again as a Platform::Exception
 * with that direction's prefix.
 */
#include "Stowbench/StowbenchConfig.h"

#include <exception>
#include <string>

#include "KVProcCl/SpecialFolders.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"

namespace Stowbench {
namespace {

const UnicodeString FormSection = u"StowbenchForm";
const UnicodeString FilesSection = u"StowbenchFiles";

}  // namespace

// The fields are filled one by one, so a store that fails at a later value leaves the earlier
// fields already changed.
void TStowbenchConfig::ReadSettings(UiSeam::Settings& Store) {
  try {
    Form.Top = Store.ReadInteger(FormSection, u"Top", 5);
    Form.Left = Store.ReadInteger(FormSection, u"Left", 5);
    // Swapped on purpose: see the header.
    Form.Height = Store.ReadInteger(FormSection, u"Width", 300);
    Form.Width = Store.ReadInteger(FormSection, u"Height", 500);
    // ReadInteger hides a missing value behind its default, so presence is asked for separately. A
    // store with "Width" alone gives false.
    SizeStored =
        Store.ValueExists(FormSection, u"Width") && Store.ValueExists(FormSection, u"Height");
    DBBackupDir = Store.ReadString(FilesSection, u"DBBackupDir",
                                   KVProcCl::MyDocumentsFolder() + u"/My Databse Backups/");
    DbaseDir = Store.ReadString(FilesSection, u"DbaseDir", u"");
    ConfigFile = Store.ReadString(FilesSection, u"ConfigFile", u"");
    CurrentDb = Store.ReadString(FilesSection, u"CurrentDb", KVProcCl::AppDataFolder());
    // A stored name whose file is gone is dropped first, so that the next step falls back to the
    // program's own name.
    if (!ConfigFile.empty() && !Platform::FileExists(ConfigFile)) ConfigFile.clear();
    OpenConfigFile(!ConfigFile.empty() ? ConfigFile
                                       : Platform::ChangeFileExt(Platform::ProgramPath(), u".ini"));
  } catch (const std::exception& E) {
    throw Platform::Exception("Error in Initialization:: " + std::string(E.what()));
  }
}

void TStowbenchConfig::OpenConfigFile(const UnicodeString& File) {
  // The ini file would be opened here (on File, or on ConfigFile when File is missing) and
  // freed again: nothing is read from it, so only the name matters.
  if (!Platform::FileExists(File)) UseConfigFile(File);
}

void TStowbenchConfig::UseConfigFile(const UnicodeString& File) { ConfigFile = File; }

// The values go out one at a time, and a failure skips those after it.
void TStowbenchConfig::WriteSettings(UiSeam::Settings& Store, const TFormPlace& Place) {
  try {
    Store.WriteInteger(FormSection, u"Top", Place.Top);
    Store.WriteInteger(FormSection, u"Left", Place.Left);
    Store.WriteInteger(FormSection, u"Width", Place.Height);
    Store.WriteInteger(FormSection, u"Height", Place.Width);
    Store.WriteString(FilesSection, u"DBBackupDir", DBBackupDir);
    Store.WriteString(FilesSection, u"DbaseDir", DbaseDir);
    Store.WriteString(FilesSection, u"ConfigFile", ConfigFile);
    Store.WriteString(FilesSection, u"CurrentDb", CurrentDb);
  } catch (const std::exception& E) {
    throw Platform::Exception("Save Registry Fail::" + std::string(E.what()));
  }
}

}  // namespace Stowbench
