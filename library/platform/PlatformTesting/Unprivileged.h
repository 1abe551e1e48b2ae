#pragma once
// A test that must meet file permissions as a user meets them: the superuser passes every
// permission check, so a test run as root (as CI runs) proves nothing about them unless the
// process that meets them is no superuser. These drop a child process, or a program a test
// starts (TProgramStart::Unprivileged), to the unprivileged user nobody when the test runs as
// root; a test run by another user meets the permissions as it is.

namespace PlatformTesting {

// The user and group nobody.
inline constexpr unsigned UnprivilegedId = 65534;

// When this process is the superuser, it becomes nobody: supplementary groups dropped, then
// the group, then the user. Nothing for any other user. False when the system refused. Only
// system calls: safe in the child of a fork.
bool DropToUnprivilegedUser();

}  // namespace PlatformTesting
