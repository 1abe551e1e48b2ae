#pragma once
// The engine's remote routines the offline support builds on, in one place: the "Rst" request
// of an index, the application of an "Rst" answer to an index of the main database, and the
// copy of a server file into a new local file.
//
// Threads: PackIndexRequest runs on the caller's thread; ApplyIndexListAnswer on either (it
// changes the index's list only by swapping it under the index's reload lock);
// CopyServerFileToNewLocalFile on the thread that owns ADb. Each raises what the engine raises.

#include "Bytewell/AnsiString.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace KVDBOflineThreaded {

using Bytewell::AnsiString;

// "Rst" + the request body of a plain read of AIndex's list.
AnsiString PackIndexRequest(Sharevault::TKVMultiUserDBObjectFile& ADb,
                            Sharevault::TKVSupIndexRef& AIndex);
// Applies an "Rst" answer body to AIndex (ALocalCopy: a list from the cache). True for a list
// answer.
bool ApplyIndexListAnswer(Sharevault::TKVMultiUserDBObjectFile& ADb,
                          Sharevault::TKVSupIndexRef& AIndex, const AnsiString& AAnswer,
                          const AnsiString& AIndexExt, bool ALocalCopy);
// An "Rst" answer body: extension with its dot (4 bytes), action "Y", "L" or "N" (1 byte),
// file date (signed 32-bit, little-endian), then with "Y" the list's image.
//
// Whether an answer is worth keeping in the cache: a list ("Y"), or the news that the server
// has none ("L" or "N" with a date of 0 or below). An answer that only says the list held is
// current carries nothing to fall back on, and would put out the list cached before it.
bool CacheableAnswer(const AnsiString& AAnswer);
// A cached answer as it is applied as a local copy: a list's date made 0, so that the server's
// answer replaces the copy whatever date it carries (a server that restarted may date the same
// file lower than before).
AnsiString LocalCopyAnswer(const AnsiString& AAnswer);
// Copies the server file AServerFileName of the remote database ADb into the new local file
// ALocalFileName.
bool CopyServerFileToNewLocalFile(Sharevault::TKVMultiUserDBObjectFile& ADb,
                                  const AnsiString& AServerFileName,
                                  const AnsiString& ALocalFileName);

}  // namespace KVDBOflineThreaded
