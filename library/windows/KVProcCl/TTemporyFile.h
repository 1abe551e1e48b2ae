#pragma once
// TTemporyFile: a temporary file that lives exactly as long as the object. The file is made
// when the object is, with a unique name beginning "~TKV" in the temporary folder ($TMPDIR,
// else /tmp), open for reading and writing; the object keeps the descriptor. Other code may
// open the file too. The file is removed when the object goes.
//
// The descriptor is close-on-exec: a started program gets it only when it is handed over as
// a standard descriptor (CreateProcessAndWait's input or output handle).
//
// Raises Platform::EFCreateError "Cannot create temporary file \"<folder>/~TKV\". <reason>"
// when no file can be made. The destructor raises nothing. One thread at a time.

#include <cstdint>

#include "Platform/PlatformText.h"
#include "Platform/TObject.h"

namespace KVProcCl {

using Platform::UnicodeString;

class TTemporyFile : public Platform::TObject {
  KV_CLASS(TTemporyFile, TObject)

 public:
  TTemporyFile();
  // Closes the descriptor if it is still open, then deletes the file if it exists; failures
  // (another open still holding the file, say) leave it behind, silently.
  ~TTemporyFile() override;
  TTemporyFile(const TTemporyFile&) = delete;
  TTemporyFile& operator=(const TTemporyFile&) = delete;

  // The file's full name.
  const UnicodeString& Filename() const { return FFileName; }
  // The kept descriptor; -1 after AllowFileActions.
  std::intptr_t Handle() const { return FHandle; }

  // Closes the kept descriptor (failures ignored) so that other code may open the file
  // exclusively, rename or delete it. The file itself stays until the object goes.
  void AllowFileActions();

 private:
  UnicodeString FFileName;
  std::intptr_t FHandle = -1;
};

}  // namespace KVProcCl
