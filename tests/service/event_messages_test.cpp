// Event Viewer shows an entry by formatting its event id from the source's
// message file, vesk-gateway.exe, with the entry's strings; this does the same.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/windows/messages.h"

namespace vesk::app {
namespace {

TEST(EventMessages, TheGatewaysMessageTableShowsTheLogLine) {
  HMODULE exe = LoadLibraryExW(VESK_GATEWAY_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr) << GetLastError();
  const wchar_t* line = L"usecase GetCountryList http error: \u0441\u0431\u043e\u0439 100%";
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(line)};
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                     FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                 exe, VESK_MSG_LOG_LINE, 0, reinterpret_cast<wchar_t*>(&text), 0,
                                 reinterpret_cast<va_list*>(args));
  const DWORD error = GetLastError();
  FreeLibrary(exe);
  ASSERT_GT(n, 0u) << error;
  const std::wstring shown(text, n);
  LocalFree(text);
  EXPECT_TRUE(shown == line) << std::string(shown.begin(), shown.end());
}

}  // namespace
}  // namespace vesk::app
