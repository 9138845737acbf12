// Test helper: runs the rest of a scope with the rights of a user that no
// account of this system has, whose one group is the group given, when the
// test runs as root; gives root back after. With free_user_id and
// free_group_id a test as root makes up users and groups for files of other
// users and of groups a user is or is not in.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace korvane::testing {

// The first user id from `from` up that names no user of this system.
inline uid_t free_user_id(uid_t from = 61000) {
    while (::getpwuid(from) != nullptr) ++from;
    return from;
}

// The first group id from `from` up that names no group of this system.
inline gid_t free_group_id(gid_t from = 61000) {
    while (::getgrgid(from) != nullptr) ++from;
    return from;
}

class MadeUpUser {
  public:
    MadeUpUser(uid_t uid, gid_t gid) {
        if (::geteuid() != 0) return;
        saved_gid_ = ::getegid();
        saved_groups_.resize(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        const int saved = ::getgroups(static_cast<int>(saved_groups_.size()), saved_groups_.data());
        if (saved < 0) return;
        saved_groups_.resize(static_cast<std::size_t>(saved));
        const gid_t only[] = {gid};
        if (::setgroups(1, only) != 0) return;
        changed_ = ::setegid(gid) == 0 && ::seteuid(uid) == 0;
        if (!changed_) give_back();
    }
    MadeUpUser(const MadeUpUser&) = delete;
    MadeUpUser& operator=(const MadeUpUser&) = delete;
    ~MadeUpUser() {
        if (changed_) give_back();
    }
    // True when the rights could not be taken (not root, or root may not
    // change its ids here): the test cannot run.
    bool failed() const { return !changed_; }

  private:
    void give_back() {
        if (::seteuid(0) != 0 || ::setegid(saved_gid_) != 0 ||
            ::setgroups(saved_groups_.size(), saved_groups_.data()) != 0)
            std::abort();
    }

    bool changed_ = false;
    gid_t saved_gid_ = 0;
    std::vector<gid_t> saved_groups_;
};

}  // namespace korvane::testing
