# The 32-bit Windows edition (win32).
set(VESK_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
