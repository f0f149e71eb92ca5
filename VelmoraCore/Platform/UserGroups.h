// UserGroups.h: which users belong to a group, from the user and group databases.
//
// The helper admits the users of its own group. Membership is read from the
// databases at the moment of asking (a user's primary group in the user
// database, or a listing in the group database), so a user taken out of the
// group is refused at once, even while sessions started before still carry
// the group. Failures to read a database answer "not a member".
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace velmora {

// The group of that name; failing that, a decimal number as a group id of its
// own, listed or not (as chown reads a group).
[[nodiscard]] std::optional<gid_t> groupId(const std::string& nameOrNumber);

// The user `uid` belongs to `group` as its primary group or a supplementary one.
[[nodiscard]] bool userInGroup(uid_t uid, gid_t group);

} // namespace velmora
