// OrdinaryUser.h: a test that needs an ordinary user's permissions, run by root.
//
// Root reads a file of mode 000, so a test of what an unreadable file does
// runs as uid and gid 65534. A Qt program cannot go on safely in a forked
// child (its threads stay behind), so the test is run again in a new process
// of the same program, which drops its privileges before anything else.
#pragma once

namespace velmora::test {

// Whether the current test may go on: true when not root, and in the new
// process asOrdinaryUser() began. As root it runs the current test again in
// a new process of this program as 65534, records a failure when that run
// fails or runs no test, and answers false: the caller returns at once.
[[nodiscard]] bool asOrdinaryUser();

// Drops this process to uid and gid 65534 when asOrdinaryUser() began it;
// the program's main() calls it first, so the test's fixtures belong to that
// user too.
void dropToNobodyWhenAsked();

} // namespace velmora::test
