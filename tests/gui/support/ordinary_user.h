// Test helper: runs the rest of a scope with the rights of the user "nobody"
// when the test runs as root, so that file permissions apply as they do for
// a user (root may read and write any file), and gives root back after.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace korvane::testing {

class OrdinaryUser {
  public:
    OrdinaryUser() {
        if (::geteuid() != 0) return;
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
        const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
        changed_ = ::setegid(gid) == 0 && ::seteuid(uid) == 0;
        failed_ = !changed_;
        if (failed_ && ::setegid(0) != 0) std::abort();
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    ~OrdinaryUser() {
        if (changed_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
    }
    // True when the rights could not be changed (the test cannot run).
    bool failed() const { return failed_; }

  private:
    bool changed_ = false;
    bool failed_ = false;
};

}  // namespace korvane::testing
