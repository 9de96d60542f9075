#include "app/windows/private_access.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "app/windows/data_folder.h"
#include "app/windows/handles.h"
#include "base/path_text.h"

namespace vesk::app {
namespace {

LocalPtr<void> FromSddl(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
      << GetLastError();
  return LocalPtr<void>(sd);
}

std::string Reader(PSECURITY_DESCRIPTOR sd) { return OtherReader(sd).value_or("none"); }

TEST(OtherReader, ReadingRightsOfOtherAccountsCount) {
  const std::vector<std::pair<std::wstring, std::string>> cases = {
      {std::wstring(kPrivateRights), "none"},                   // the data folder's own rights
      {L"D:(A;;FA;;;SY)(A;;FR;;;BU)", "S-1-5-32-545"},         // Users
      {L"D:(A;;GR;;;WD)", "S-1-1-0"},                          // Everyone, generic read
      {L"D:(A;;GA;;;AU)", "S-1-5-11"},                         // Authenticated Users, generic all
      {L"D:(A;;0x1;;;BU)", "S-1-5-32-545"},                    // FILE_READ_DATA alone
      {L"D:(A;;0x2000000;;;BU)", "S-1-5-32-545"},              // MAXIMUM_ALLOWED
      {L"D:(A;;FA;;;S-1-5-21-1-2-3-1001)", "S-1-5-21-1-2-3-1001"},  // a user
      {L"D:(D;;FA;;;BU)(A;;FR;;;BU)", "S-1-5-32-545"},         // deny rules are not weighed
      {L"D:(A;OICIIO;FA;;;BU)", "none"},                       // inherit-only: for what is inside
      {L"D:(A;;FW;;;BU)", "none"},                             // writing without reading
      {L"D:(A;;0x120080;;;BU)", "none"},                       // attributes and rights
      {L"D:", "none"},                                         // an empty list admits nobody
      {L"O:SY", "S-1-1-0"},                                    // no list at all admits everyone
  };
  for (const auto& [sddl, reader] : cases) {
    LocalPtr<void> sd = FromSddl(sddl);
    EXPECT_EQ(Reader(sd.get()), reader) << std::string(sddl.begin(), sddl.end());
  }
}

// Built by hand: Wine's SDDL reader makes neither a NULL list nor a
// callback rule.
TEST(OtherReader, ANullListOrAnAllowRuleOfAKindNotReadCountsAsEveryone) {
  SECURITY_DESCRIPTOR null_list;
  ASSERT_TRUE(InitializeSecurityDescriptor(&null_list, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&null_list, TRUE, nullptr, FALSE));
  EXPECT_EQ(Reader(&null_list), "S-1-1-0");

  // A callback allow rule (conditional access) granting Users read.
  LocalPtr<void> users_sd = FromSddl(L"D:(A;;FR;;;BU)");
  BOOL present, defaulted;
  PACL users = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(users_sd.get(), &present, &users, &defaulted));
  void* allow = nullptr;
  ASSERT_TRUE(GetAce(users, 0, &allow));
  std::vector<BYTE> ace(static_cast<const ACE_HEADER*>(allow)->AceSize);
  std::memcpy(ace.data(), allow, ace.size());
  reinterpret_cast<ACE_HEADER*>(ace.data())->AceType = ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
  std::vector<BYTE> acl_bytes(sizeof(ACL) + ace.size());
  auto* acl = reinterpret_cast<PACL>(acl_bytes.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(acl_bytes.size()), ACL_REVISION_DS));
  ASSERT_TRUE(AddAce(acl, ACL_REVISION_DS, MAXDWORD, ace.data(), static_cast<DWORD>(ace.size())));
  SECURITY_DESCRIPTOR callback;
  ASSERT_TRUE(InitializeSecurityDescriptor(&callback, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&callback, TRUE, acl, FALSE));
  EXPECT_EQ(Reader(&callback), "S-1-1-0");
}

TEST(CheckPrivate, NamesTheFileTheReaderAndTheFix) {
  // A file in the temporary folder is readable by its user at least (under
  // Wine, whose access lists follow the Unix mode, by Everyone).
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "vesk-private-access-test";
  std::ofstream(file) << "secret";
  const Error err = CheckPrivate(file, "the credential file");
  std::filesystem::remove(file);
  ASSERT_TRUE(err);
  const std::string path = PathText(file);
  EXPECT_EQ(err.Text().rfind("the credential file " + path + " can be read by ", 0), 0u) << err.Text();
  EXPECT_NE(err.Text().find("(S-1-"), std::string::npos) << err.Text();
  EXPECT_NE(err.Text().find("only SYSTEM and Administrators may read it"), std::string::npos) << err.Text();
  EXPECT_NE(err.Text().find("icacls \"" + path + "\" /reset /t"), std::string::npos) << err.Text();
}

}  // namespace
}  // namespace vesk::app
