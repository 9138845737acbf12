// Test helper: two ordinary users who share a group, for tests of files that
// one user writes and another user of the same group must be able to write
// too. Made (with groupadd and useradd) when the test runs as root and they
// do not exist yet; otherwise unavailable, with the reason.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
            reason_ = "making users needs root";
            return;
        }
        if (::getgrnam(group_name) == nullptr &&
            std::system((std::string("groupadd ") + group_name + " >/dev/null 2>&1").c_str()) != 0) {
            reason_ = "groupadd failed";
            return;
        }
        const struct group* shared = ::getgrnam(group_name);
        if (shared == nullptr) {
            reason_ = "no shared group";
            return;
        }
        for (int k = 0; k < 2; ++k) {
            if (::getpwnam(user_names[k]) == nullptr &&
                std::system((std::string("useradd -M -N -g ") + group_name + " -s /usr/sbin/nologin " +
                             user_names[k] + " >/dev/null 2>&1")
                                .c_str()) != 0) {
                reason_ = "useradd failed";
                return;
            }
            const passwd* user = ::getpwnam(user_names[k]);
            if (user == nullptr) {
                reason_ = "no user";
                return;
            }
            users_[k] = GroupUser{user->pw_uid, shared->gr_gid};
        }
        available_ = true;
    }
    bool available() const { return available_; }
    const std::string& reason() const { return reason_; }
    const GroupUser& first() const { return users_[0]; }
    const GroupUser& second() const { return users_[1]; }
    gid_t group() const { return users_[0].gid; }

  private:
    static constexpr const char* group_name = "korvanegroup";
    static constexpr const char* user_names[2] = {"korvaneone", "korvanetwo"};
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
