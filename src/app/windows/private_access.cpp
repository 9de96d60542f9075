/*
 * Checks that only SYSTEM and Administrators can read a file or folder by walking its access list.
 * CheckPrivate reads the list with GetNamedSecurityInfoW, OtherReader looks for another reader,
 * and AccountText names that reader for the error. Whatever cannot be read, converted or
 * understood is answered as Everyone, so doubt always counts as a reader.
 */
#include "app/windows/private_access.h"

#include <aclapi.h>
#include <sddl.h>

#include "app/windows/handles.h"
#include "app/windows/system_message.h"
#include "app/windows/wide.h"
#include "base/path_text.h"

namespace vesk::app {
namespace {

// The SID of Everyone, the answer whenever the rights cannot be read or understood.
constexpr char kEveryone[] = "S-1-1-0";
constexpr ACCESS_MASK kReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED;

std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  // A SID that cannot be turned into text is reported as Everyone, so the check still fails.
  if (!ConvertSidToStringSidW(sid, &text)) return kEveryone;  // unreadable: assume the worst
  // ConvertSidToStringSidW allocates with LocalAlloc; the owner frees it on every return.
  LocalPtr<wchar_t> owned(text);
  return Utf8(text);
}

// "BUILTIN\Users (S-1-5-32-545)", or the SID alone for an account Windows
// cannot name.
std::string AccountText(const std::string& sid_text) {
  PSID sid = nullptr;
  // A text that does not parse back into a SID is shown as it is.
  if (!ConvertStringSidToSidW(Wide(sid_text).c_str(), &sid)) return sid_text;
  LocalPtr<void> owned(sid);
  // A name or domain longer than 255 characters makes the lookup fail, and the SID text alone is
  // shown.
  wchar_t name[256], domain[256];
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use;
  if (!LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) return sid_text;
  // On success domain_size holds the domain's length; it is 0 for an account with no domain, which
  // is shown by its name alone, e.g. "Everyone (S-1-1-0)".
  const std::wstring account = domain_size > 0 ? std::wstring(domain) + L"\\" + name : std::wstring(name);
  return Utf8(account) + " (" + sid_text + ")";
}

}  // namespace

std::optional<std::string> OtherReader(PSECURITY_DESCRIPTOR sd) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // A missing or NULL access list lets everyone in, so it answers Everyone.
  if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present || dacl == nullptr) return kEveryone;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return kEveryone;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    // An inherit-only rule applies only to children, not to this object.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    switch (header->AceType) {
      case ACCESS_DENIED_ACE_TYPE:
      case ACCESS_DENIED_OBJECT_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
        continue;
      case ACCESS_ALLOWED_ACE_TYPE: {
        auto* allow = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // An allow rule that grants none of the read rights is not a reader.
        if ((allow->Mask & kReadRights) == 0) continue;
        PSID sid = &allow->SidStart;
        if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) continue;
        // The first allow rule with read rights for another account decides the answer; later
        // rules are not looked at.
        return SidText(sid);
      }
      default:
        // Any other rule kind, allowed object and callback rules included, is not parsed, so it
        // counts as Everyone.
        return kEveryone;
    }
  }
  return std::nullopt;
}

Error CheckPrivate(const std::filesystem::path& path, std::string_view what) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  // Only the access list is asked for; the descriptor comes back in one LocalAlloc block.
  const DWORD got = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                          nullptr, nullptr, &sd);
  if (got != ERROR_SUCCESS) {
    return Error::New("the rights of " + std::string(what) + " " + PathText(path) + " cannot be read: " +
                      SystemMessage(got));
  }
  LocalPtr<void> owned(sd);
  const std::optional<std::string> reader = OtherReader(sd);
  // An empty Error means the path is private.
  if (!reader) return Error();
  return Error::New(std::string(what) + " " + PathText(path) + " can be read by " + AccountText(*reader) +
                    ", and only SYSTEM and Administrators may read it: from an elevated command prompt, " +
                    "give it back the rights of the data folder with icacls \"" + PathText(path) +
                    "\" /reset /t, then start the service again");
}

}  // namespace vesk::app
