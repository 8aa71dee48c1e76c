// Windows' forms of the clean-up of a killed writer's temporary file and of
// the single-copy lock, for what is planted at their names: a temporary
// file that another user owns stays where it is, as a folder and a file
// that a writer holds do; a folder at the lock's name is named a folder.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// A user that is not the one running the test (a made-up account of a
// made-up machine).
constexpr wchar_t kOtherUser[] = L"S-1-5-21-1000-2000-3000-1001";

class SystemWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = harness::MakeTempFolder("quenda-system"); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// Makes the file another user's, and says whether it is now. Setting an
// owner other than oneself takes the privilege to restore files, which an
// administrator has but must turn on first. (Wine keeps no owner but the
// one its Unix file has.)
bool GiveToAnotherUser(const fs::path& file) {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, L"SeRestorePrivilege", &privileges.Privileges[0].Luid))
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
  }
  PSID other = nullptr;
  if (!ConvertStringSidToSidW(kOtherUser, &other)) return false;
  std::wstring path = file.wstring();
  SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, other, nullptr,
                        nullptr, nullptr);
  // The owner as the system now tells it.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  const bool given =
      GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &sd) == ERROR_SUCCESS &&
      EqualSid(owner, other);
  LocalFree(sd);
  LocalFree(other);
  return given;
}

// A temporary file of another user stays; one of this user's goes. The other
// user's file: under Wine, the one scripts/ci-ports.sh gives the Unix user
// nobody (QUENDA_OTHER_USERS_FILE names it); on Windows, one that an
// administrator gives to another account.
TEST_F(SystemWindowsTest, AnotherUsersTemporaryStays) {
  fs::path foreign = dir_ / "savedata.sav.tmp-ijklmnop";
  if (const char* given = std::getenv("QUENDA_OTHER_USERS_FILE")) {
    foreign = given;
  } else {
    std::ofstream(foreign) << "theirs";
    if (!GiveToAnotherUser(foreign))
      GTEST_SKIP() << "no file of another user: under Wine, scripts/ci-ports.sh makes one; on "
                      "Windows, an administrator can";
  }
  ASSERT_TRUE(fs::exists(foreign)) << foreign;
  const fs::path own = dir_ / "savedata.sav.tmp-abcdefgh";
  std::ofstream(own) << "mine";
  EXPECT_FALSE(os::RemoveAbandonedTemporary(foreign.string().c_str()));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(os::RemoveAbandonedTemporary(own.string().c_str()));
  EXPECT_FALSE(fs::exists(own));
}

// What no writer of the game leaves, or what a writer still holds, stays.
TEST_F(SystemWindowsTest, AFolderOrAHeldTemporaryStays) {
  const fs::path folder = dir_ / "best-normal.qvr.tmp-abcdefgh";
  fs::create_directory(folder);
  EXPECT_FALSE(os::RemoveAbandonedTemporary(folder.string().c_str()));
  EXPECT_TRUE(fs::is_directory(folder));
  const fs::path held = dir_ / "best-normal.qvr.tmp-ijklmnop";
  const int fd = os::CreateNewFile(held.string().c_str());
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(os::RemoveAbandonedTemporary(held.string().c_str()));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(os::CloseFile(fd));
  EXPECT_TRUE(os::RemoveAbandonedTemporary(held.string().c_str()));
  EXPECT_FALSE(fs::exists(held));
  EXPECT_FALSE(os::RemoveAbandonedTemporary(held.string().c_str()));  // nothing there
}

// The lock is a file in the folder: a folder at its name is not taken, and
// the reason says what it is.
TEST_F(SystemWindowsTest, AFolderAtTheLocksNameIsNamedAFolder) {
  const std::string lock = (dir_ / "quenda-vox.lock").string();
  fs::create_directory(lock);
  const os::LockResult result = os::AcquireFolderLock(dir_.string(), "quenda-vox.lock");
  EXPECT_LT(result.token, 0);
  EXPECT_FALSE(result.heldElsewhere);
  EXPECT_EQ(result.why, lock + ": it is a folder");
  EXPECT_TRUE(fs::is_directory(lock));
}

}  // namespace
