// Test helper: two ordinary users who share a group, for tests of files that
// one user writes and another user of the same group must be able to write
// too. The users and their group are free ids that no account of this system
// has (made_up_user.h); only root may take their rights, so without root
// they are unavailable, with the reason.
#pragma once

#include "made_up_user.h"

#include <sys/stat.h>

#include <string>

namespace korvane::testing {

struct GroupUser {
    uid_t uid = 0;
    gid_t gid = 0;  // the shared group, also the user's own
};

class GroupUsers {
  public:
    GroupUsers() {
        if (::geteuid() != 0) {
            reason_ = "taking another user's rights needs root";
            return;
        }
        const gid_t shared = free_group_id(62000);
        const uid_t first = free_user_id(62000);
        users_[0] = GroupUser{first, shared};
        users_[1] = GroupUser{free_user_id(first + 1), shared};
        available_ = true;
    }
    bool available() const { return available_; }
    const std::string& reason() const { return reason_; }
    const GroupUser& first() const { return users_[0]; }
    const GroupUser& second() const { return users_[1]; }
    gid_t group() const { return users_[0].gid; }

  private:
    GroupUser users_[2];
    bool available_ = false;
    std::string reason_;
};

// In a child process before it runs the program: takes the user's rights
// (the shared group as its only group) and a umask of 077, so that nothing
// the user makes is open to the group unless the program sees to it.
// Returns false when the rights could not be taken.
inline bool become_group_user(const GroupUser& user) {
    const gid_t groups[] = {user.gid};
    if (::setgroups(1, groups) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) return false;
    ::umask(077);
    return true;
}

}  // namespace korvane::testing
