#pragma once
// The e-mail set-up of a database and its chain of pending e-mail jobs.
//
// TDbEmailCoreObj is an ordinary stored object (the database uses the first one stored); it
// holds one TDbEmailDetailObj, the set-up record: mail server, account, addresses, text. The
// set-up record is the head of the chain of pending jobs: its next job is the first pending
// one, whose next job is the second, and so on. A job is a TDbEmailDetailObj of its own with
// the same fields and a list of attachment file names. The e-mail sender program takes jobs
// off the chain one at a time.
//
// Stored form of a detail record (inside its core object's stream; little-endian):
//   Word    data version
//   9 x     8-bit string record (Word 11120, Int32 length, bytes), in this order:
//             SMTPServerName*, LogOnAddress*, LogOnPassword*, ReturnAddress*, CopyAddress,
//             BCCAddress, Body, Title, DestinationAddress*
//   string-list record of the attachment names (Word 11123, Word count, per name its string
//             record and the nil object Word 0xFFFF, Word 11114)
//   object record of the next job (its Word register index, then this same form), or the
//             nil object Word 0xFFFF
// The fields marked * are stored XOR-ed with the field key (EngineConfig().EmailFieldKey,
// repeated from its first byte); every other byte is plain. There is no version guard: every
// record has every field. The core object's stream is its data version followed by the
// set-up record as an object record. The core class is barred from database encryption, so
// that the sender can read the set-up with the field key alone. The scrambling is
// obfuscation: the key is shared with the sender, and the default is the same everywhere.
//
// Ownership: a core object owns its set-up record; a detail record owns its attachment list
// and the rest of the chain behind it. A job taken off with PopNextEmailJob belongs to the
// caller. Threads: as the database. Several processes may add and pop at once: both run under
// the core object's record lock on a freshly read chain, and a save that is refused raises, so
// no job is lost or handed out twice; a caller refused the lock gets an exception and tries
// again.

#include <cstdint>
#include <functional>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Keepsake/TPFClass.h"
#include "Platform/TStringList.h"
#include "Sharevault/TDbPersistentChildObj.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

class TDbEmailCoreObj;

// The environment variable through which the engine hands the sender program a field key
// other than the default.
inline constexpr char EmailFieldKeyEnvironmentName[] = "KV_EMAIL_FIELD_KEY";
// The default field key (EngineConfig().EmailFieldKey until an installation sets its own).
inline constexpr char DefaultEmailFieldKey[] = "MailFieldKey:3f9a1c7e5b2d8046e1c9a7f35b0";

class TDbEmailDetailObj : public TDbPersistentChildObj {
  KV_PERSISTENT_CLASS(TDbEmailDetailObj, TDbPersistentChildObj)

 public:
  TDbEmailDetailObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TDbEmailDetailObj() override;

  // Raises "Encrypt::" + message for a scrambled field over 1000 bytes. The record in memory
  // never changes, also when Store raises: the scrambled forms are copies.
  void Store(Platform::TStream& S) override;
  void Load(Platform::TStream& S) override;

  // A new job holding copies of this record's nine texts (no attachments, no chain), made
  // with this record as its owner; the caller owns it until it is added.
  std::unique_ptr<TDbEmailDetailObj> NewEmailJob();
  // Appends ANewJob to the end of the chain and saves the core object; the chain takes the
  // job over. On a record inside a stored core object this runs under the core object's
  // record lock on the chain read afresh; raises "AddEmailJob::" + message when the lock
  // cannot be had or the save is refused (the job is then freed, nothing is stored).
  void AddEmailJob(std::unique_ptr<TDbEmailDetailObj> ANewJob);
  // Takes the first pending job off the chain and saves the core object, also when the chain
  // was empty (nullptr then). Under the core object's record lock as AddEmailJob; raises
  // "PopNextEmailJob::" + message when the lock cannot be had or the save is refused (then no
  // job was taken off).
  std::unique_ptr<TDbEmailDetailObj> PopNextEmailJob();
  // The number of pending jobs behind this record.
  int PendingJobCount() const;
  const TDbEmailDetailObj* NextJob() const { return FJobsPending.get(); }

  void AddFile(const Bytewell::AnsiString& AFileName);
  void AddFiles(const Platform::TStrings& AFilenames);
  // The attachment names, created on first use.
  Platform::TStringList* AttachList();

  // Scrambles or unscrambles the five sensitive fields in place (the same call does both).
  void EncryptLoad();
  // Repeating-key XOR of ACount bytes of ABuffer with the first AKeyLen bytes of AKey.
  // Raises "Encrypt::" + message when either is longer than 1000 bytes.
  static void Encrypt(std::int32_t ACount, std::uint8_t* ABuffer, std::int32_t AKeyLen,
                      const std::uint8_t* AKey);

  const Bytewell::AnsiString& SMTPServerName() const { return FSMTPServerName; }
  const Bytewell::AnsiString& LogOnAddress() const { return FLogOnAddress; }
  const Bytewell::AnsiString& LogOnPassword() const { return FLogOnPassword; }
  // The log-on address when no return address is set.
  const Bytewell::AnsiString& ReturnAddress() const;
  const Bytewell::AnsiString& CopyAddress() const { return FCopyAddress; }
  const Bytewell::AnsiString& BCCAddress() const { return FBCCAddress; }
  const Bytewell::AnsiString& Body() const { return FBody; }
  const Bytewell::AnsiString& Title() const { return FTitle; }
  const Bytewell::AnsiString& DestinationAddress() const { return FDestinationAddress; }
  void SetSMTPServerName(const Bytewell::AnsiString& V) { FSMTPServerName = V; }
  void SetLogOnAddress(const Bytewell::AnsiString& V) { FLogOnAddress = V; }
  void SetLogOnPassword(const Bytewell::AnsiString& V) { FLogOnPassword = V; }
  void SetReturnAddress(const Bytewell::AnsiString& V) { FReturnAddress = V; }
  void SetCopyAddress(const Bytewell::AnsiString& V) { FCopyAddress = V; }
  void SetBCCAddress(const Bytewell::AnsiString& V) { FBCCAddress = V; }
  void SetBody(const Bytewell::AnsiString& V) { FBody = V; }
  void SetTitle(const Bytewell::AnsiString& V) { FTitle = V; }
  void SetDestinationAddress(const Bytewell::AnsiString& V) { FDestinationAddress = V; }

 private:
  friend class TDbEmailCoreObj;
  // The stored core object this record belongs to, nullptr when none.
  TDbEmailCoreObj* CoreObject() const;
  // Takes over every field and the chain of Fresh (a record just read), keeping this object.
  void TakeOver(TDbEmailDetailObj& Fresh);
  // Runs Change on the chain read afresh under the core object's record lock, then saves.
  void ChangeChainLocked(const char* Prefix, const std::function<void()>& Change);
  void SetOwners(Platform::TObject* AOwnerList, Platform::TObject* AOwner);

  Bytewell::AnsiString FSMTPServerName;
  Bytewell::AnsiString FLogOnAddress;
  Bytewell::AnsiString FLogOnPassword;
  Bytewell::AnsiString FReturnAddress;
  Bytewell::AnsiString FCopyAddress;
  Bytewell::AnsiString FBCCAddress;
  Bytewell::AnsiString FBody;
  Bytewell::AnsiString FTitle;
  Bytewell::AnsiString FDestinationAddress;
  std::unique_ptr<Platform::TStringList> FAttachList;
  std::unique_ptr<TDbEmailDetailObj> FJobsPending;
};

class TDbEmailCoreObj : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TDbEmailCoreObj, TKVMultiUserDbBaseObj)

 public:
  TDbEmailCoreObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TDbEmailCoreObj() override;

  void Store(Platform::TStream& S) override;
  // Reading again into a core object that already has a set-up record loads into that same
  // record (TakeOver): a caller's pointer to the set-up record stays valid across refreshes.
  void Load(Platform::TStream& S) override;
  void ResetBeforeReload() override;

  TDbEmailDetailObj* Details() const { return FDetails.get(); }
  void SetDetails(std::unique_ptr<TDbEmailDetailObj> ADetails);

 private:
  std::unique_ptr<TDbEmailDetailObj> FDetails;
};

}  // namespace Sharevault
