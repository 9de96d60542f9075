/*
 * Finds the service's data folder under ProgramData and makes it private. The rights are parsed
 * from SDDL into a security descriptor, and its access list replaces the folder's own, protected
 * from the parent's. Both functions report failures together with the system's message for the
 * error code.
 */
#include "app/windows/data_folder.h"

#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>

#include "app/windows/handles.h"
#include "app/windows/system_message.h"
#include "base/path_text.h"

namespace vesk::app {
namespace {

// The folder's name under %ProgramData%; the installer creates the same.
constexpr std::wstring_view kFolderName = L"Vesk Gateway";

Error Failed(const std::string& what, DWORD code) { return Error::New(what + ": " + SystemMessage(code)); }

}  // namespace

Result<std::filesystem::path> DataFolder() {
  wchar_t* program_data = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &program_data);
  // The string is owned right away, so it is freed on every path, the failing one included.
  std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(program_data, &CoTaskMemFree);
  // The HRESULT is passed on as a DWORD for SystemMessage to describe.
  if (FAILED(hr)) return Failed("the ProgramData folder is not known", static_cast<DWORD>(hr));
  return std::filesystem::path(program_data) / kFolderName;
}

Error MakePrivateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder that already exists is not an error; only a failure to create one is.
  std::filesystem::create_directories(folder, ec);
  if (ec) return Error::New("cannot create the folder " + PathText(folder) + ": " + ec.message());
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(std::wstring(kPrivateRights).c_str(), SDDL_REVISION_1,
                                                            &sd, nullptr)) {
    return Failed("the folder's rights cannot be made", GetLastError());
  }
  // LocalPtr frees the descriptor on return, after the access list taken from it has been applied.
  LocalPtr<void> owned(sd);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // dacl points inside sd, so it is valid only while owned holds the descriptor.
  GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
  // The protected flag cuts inheritance from the parent. The list is applied at every call, which
  // replaces any change made to the folder since.
  const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, dacl, nullptr);
  if (set != ERROR_SUCCESS) return Failed("cannot set the rights of " + PathText(folder), set);
  return Error();
}

}  // namespace vesk::app
