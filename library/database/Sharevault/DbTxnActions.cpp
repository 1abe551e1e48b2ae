// Transaction texts of the server's actions: commands ("Smp"), a block of a server file
// ("FtB"), e-mail ("Eml", "Edb") and the server's details in its log ("Lsd").
//
//   "Smp"  body: the command text; reply: the command's answer
//   "FtB"  body: offset 0  Int32 block size (little-endian)
//                offset 4  Int64 file offset (little-endian)
//                offset 12 '^'
//                offset 13 the file name, to the end
//          reply: the file's bytes from the offset, at most the block size of them
//   "Eml"  body: empty; reply: empty when the e-mail jobs were started
//   "Edb"  body: the destination address, then '^' + notes only when there are notes;
//          reply: empty when the files were sent
//   "Lsd"  body: empty; reply: empty

#include <string>

#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TransactionCodes.h"
#include "Sharevault/TransactionTextParts.h"

namespace Sharevault {

AnsiString TKVMultiUserDBObjectFile::SimpleRemoteAction(const AnsiString& Command) {
  return cSimpleRemoteAction() + Command;
}

AnsiString TKVMultiUserDBObjectFile::GetBlockFromServerFile(const AnsiString& AFileName,
                                                            std::int64_t AOffset,
                                                            std::int32_t ABlockSize) {
  return TxnFileBlockRequest(AFileName, AOffset, ABlockSize);
}

// "Eml": True exactly when the server answers with an empty reply; never raises.
bool TKVMultiUserDBObjectFile::RemoteEmailAction() {
  try {
    return DispatchTransaction(cEmailStartFiles()).IsEmpty();
  } catch (const std::exception&) {
    return false;
  }
}

// "Edb": True exactly when the server answers with an empty reply.
bool TKVMultiUserDBObjectFile::RemoteEmailAllDBAction(const AnsiString& Destination,
                                                      const AnsiString& Notes) {
  AnsiString Text = cEmailAllDbFiles() + Destination;
  if (!Notes.IsEmpty()) Text += "^" + Notes;
  return DispatchTransaction(Text).IsEmpty();
}

}  // namespace Sharevault
