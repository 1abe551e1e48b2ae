#pragma once
// TStowbenchConfig: the maintenance program's few settings, kept in the settings store of the
// UI seam (in the program: QSettings for "VELMOR Solutions" / "Stowbench"), and held here while
// the program runs. The main window reads them when it is shown and writes them when it closes.
//
//   section          key            default                                  use
//   "StowbenchForm"  "Top"          5                                        window's top
//   "StowbenchForm"  "Left"         5                                        window's left
//   "StowbenchForm"  "Width"        300                                      window's HEIGHT
//   "StowbenchForm"  "Height"       500                                      window's WIDTH
//   "StowbenchFiles" "DBBackupDir"  documents + "/My Databse Backups/"       backup dialog's folder
//   "StowbenchFiles" "DbaseDir"     empty                                    open dialog's folder
//   "StowbenchFiles" "ConfigFile"   empty                                    configuration file
//   "StowbenchFiles" "CurrentDb"    the user's application-data folder       kept as read
//
// "Width" holds the height and "Height" the width, both ways: settings already stored rely on
// it.
//
// The configuration file is an ini file: "ConfigFile" when it names an existing file, else the
// program's own file name with ".ini". The program only names it; nothing is read from it or
// written to it, and no file is created.
//
// GUI thread only. Throws Platform::Exception "Error in Initialization:: " + message (reading)
// and "Save Registry Fail::" + message (writing) when the store fails.

#include "Platform/PlatformText.h"
#include "UiSeam/Settings.h"

namespace Stowbench {

using Platform::UnicodeString;

// The main window's place on the screen: frame position and size.
struct TFormPlace {
  int Top = 5;
  int Left = 5;
  int Width = 500;
  int Height = 300;
  friend bool operator==(const TFormPlace&, const TFormPlace&) = default;
};

class TStowbenchConfig {
 public:
  // Reads the eight values (missing ones take their defaults) and settles the configuration
  // file's name.
  void ReadSettings(UiSeam::Settings& Store);
  // Writes the window's place and the four texts held.
  void WriteSettings(UiSeam::Settings& Store, const TFormPlace& Form);

  // The configuration-file steps of ReadSettings.
  void OpenConfigFile(const UnicodeString& File);
  void UseConfigFile(const UnicodeString& File);

  TFormPlace Form;
  // Whether the store held the window's size ("Width" and "Height"); a first start has none,
  // and the window then takes a size from its screen instead of the defaults.
  bool SizeStored = false;
  UnicodeString DBBackupDir;
  UnicodeString DbaseDir;
  UnicodeString ConfigFile;
  UnicodeString CurrentDb;
};

}  // namespace Stowbench
