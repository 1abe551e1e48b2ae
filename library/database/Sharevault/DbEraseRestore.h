#pragma once
// Erasing a database's files and putting a backup copy in place of a database.
//
// A backup copy is a database's data file (.VDB) and lock file (.VIL) under one base name; the
// prime index is rebuilt from the data file when the restored database is first opened.
//
// Both routines refuse a database that another open uses (in this process or another): such a
// database keeps its data file open, and the data file is taken exclusively (or moved, which
// the platform refuses for a file in use) before anything is deleted or replaced. Neither
// leaves a database half done: the erase deletes the data file last and only when every other
// file went; the restore copies the backup to temporary names beside the database first and
// moves the current files aside only once those copies stand, putting them back on any
// failure. Both know a database's files from one list (DbFileSet.h): the erase deletes every
// one of them, the restore sets aside every one but the logs, so that nothing of the current
// database (a prime index set aside, a moved lock file) stands beside the restored one.
//
// Threads: any thread; the database must not be used meanwhile by this process.

#include <functional>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

// Opens the database of a file name in the application's own way (its class, its mode);
// nullptr when it cannot.
using TRecoverDbFunction =
    std::function<std::unique_ptr<TKVMultiUserDBObjectFile>(const Bytewell::AnsiString& FileName)>;

// Deletes every file of the database AFileName names (any extension), every file of
// DbFileSet.h: the files left beside it first, then the supplementary indexes, the prime
// index, the lock file and, last, the data file. True when every one of them is gone. False, with
// nothing deleted, without AConfirm, for a folder that does not exist and while another open of the
// data file exists; False, with the data file kept, when another file could not be deleted. Never
// raises.
bool EraseDb(const Platform::UnicodeString& AFileName, bool AConfirm);

// Replaces the database ADb has open by the backup ABackupName (its .VDB and .VIL). Nothing
// without AConfirm or ADb. ADb is closed and freed first; with AOpenDb the restored database is
// opened through it into ADb. The backup is never written: the trial open that proves it
// usable runs on a copy. Raises Platform::Exception
//   "Db Recovery Failed ::  Some files are missing for " + ABackupName
//   "Db Recovery Failed ::  File " + ABackupName + " is not a suitable Recovery File"
//   "Unable to delete current copy of Db" (another open uses the database)
// each before any file of the database was touched. False when a copy or a move failed (the
// current database is then as it was); True when the backup stands in its place (and, with
// AOpenDb, ADb was opened).
bool RecoverFromBackup(const Bytewell::AnsiString& ABackupName,
                       std::unique_ptr<TKVMultiUserDBObjectFile>& ADb,
                       const TRecoverDbFunction& AOpenDb, bool AConfirm);

}  // namespace Sharevault
