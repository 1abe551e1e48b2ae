#pragma once
// The process-wide side of stored classes: the class register (class name -> class
// reference), the refactor list (old stored class name -> the class that replaced it), the
// registration errors collected at start-up, and the data version pair that every stored
// object writes and every object file copies.
//
// Start-up order the rest relies on: every unit that defines stored classes registers them
// (RegPersistentClasses) during its own start-up; then the application sets the data version
// once (SetCurrentVersion), before it makes any object file or persistent object.
//
// Threads: all of this is filled on one thread during start-up and only read afterwards; no
// lock is taken. Registering or mapping while another thread reads is not allowed.
//
// Throws EInvalidPersistentFileAction as noted; RegPersistentClasses never throws but collects
// its failures in DBGlobalStartError, which then blocks every persistent construction.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "Bytewell/AnsiString.h"
#include "Keepsake/TPFClass.h"
#include "Platform/PlatformText.h"

namespace Keepsake {

// Sets the current data version and the lowest version still readable. Once only: when a
// non-zero current version is set already it raises "SetCurrentVersion can only be called
// once. Version::<Current> is rejected" and keeps the first pair. Current = 0 leaves the
// version unset. Lowest is not compared with Current.
void SetCurrentVersion(std::uint16_t Current, std::uint16_t Lowest);
// The pair set by SetCurrentVersion; 0 while unset.
std::uint16_t CurrentVersion();
std::uint16_t LowestVersion();

// Registers each class under its class name, in order. A class that does not derive from
// TKVPersistFileObject, a name registered already (in any letter case), or a name longer than
// the 255 bytes a file's register list can hold is not registered: the failure is appended
// to DBGlobalStartError as CR LF, the message, "::Object=", the position (from 0), "::" and
// the class name (empty for a nullptr entry).
void RegPersistentClasses(std::span<const Platform::TClassInfo* const> Classes);
void RegPersistentClasses(std::initializer_list<const Platform::TClassInfo*> Classes);

// The registered class of that name (case-free), or nullptr. The refactor list is not asked.
TPFClass ReferenceClassbyClassName(std::u16string_view Name);
// The class for a stored class name: nullptr while nothing at all is registered; else the
// register, then the refactor list; a name in neither raises
// "Object Type <Name> is Not Registered".
TPFClass RefClassByClassName(std::u16string_view Name);

// Objects stored under OldName are read as NewClass from now on. Nothing happens for a
// nullptr NewClass or while nothing is registered; an OldName mapped already keeps its first
// mapping. NewClass must be registered: otherwise it raises
// "RegisterClassNameRefactor Replacement not found".
void RegisterClassNameRefactor(const Bytewell::AnsiString& OldName,
                               const Platform::TClassInfo* NewClass);

// The collected registration failures, each preceded by CR LF; empty while none occurred.
const std::string& DBGlobalStartError();

// "|" followed by each registered class name and "|", in register order; "|" alone when
// nothing is registered.
Platform::UnicodeString AllClasses();

// The byte character with code B.
Bytewell::AnsiChar AnsiChr(std::uint8_t B);

// The unit's start-up step: registers TKVPersistFileObject itself, so that it is always the
// register's first class.
void RegisterIt();
// Frees the class register (the refactor list and the collected errors stay until
// ReleaseClassRegister).
void KillIt();
// The last shut-down step: frees the refactor list and empties DBGlobalStartError.
void ReleaseClassRegister();

}  // namespace Keepsake
