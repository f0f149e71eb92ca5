// Scanner.h: the junk scan, a rule table applied to the user's home folder.
//
// scan() lists the direct entries of each rule's folder, keeps those the
// rule selects, and turns each one the path guard approves into a Finding,
// measured at scan time. It only reads: it never moves or deletes, never
// throws and reports nothing; an unlistable folder, an unreadable date or a
// refused path simply yields no finding. The first rule that yields a path
// owns it. Findings come largest first, equal sizes in the order of their
// paths.
//
// One scan checks all its candidates within one guard scope: the protected
// places are read when the scan starts, and each folder on the way once.
// That is sound because a finding only proposes: the engine checks every
// item again, with the places as they are then, when it plans and once more
// just before it acts. A later scan takes the places anew.
#pragma once

#include "Platform/Clock.h"
#include "Safety/PathGuard.h"
#include "Scanners/Finding.h"
#include "Scanners/Rule.h"

#include <vector>

namespace velmora {

struct Scanner {
    PathGuard guardian;  // its home is the folder the rules are relative to
    std::vector<Rule> rules;

    Scanner(PathGuard guard, std::vector<Rule> rules) : guardian(std::move(guard)), rules(std::move(rules)) {}

    [[nodiscard]] std::vector<Finding> scan(Date now) const;
};

} // namespace velmora
