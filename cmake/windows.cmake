# The Windows editions (cmake/mingw-i686.cmake, cmake/mingw-x86_64.cmake):
# console programs for 32-bit and 64-bit Windows 7 and later, linked
# statically so that they need nothing beside Windows' own DLLs. Boost is
# used header-only, Boost.JSON compiled once in vesk_boost_json; libcurl
# (Schannel), pugixml and prometheus-cpp's core are the static builds of
# scripts/windows-deps.
add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX BOOST_ALL_NO_LIB)
add_link_options(-static)
# The store maps its files whole: 32-bit programs take all 4 GiB of address
# space that 64-bit Windows gives a large-address-aware one, not 2 GiB.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_link_options(-Wl,--large-address-aware)
endif()

# Boost's headers only: the host's /usr/include cannot be searched as a whole
# when compiling for another system, so a directory holds a link to it.
set(VESK_BOOST_ROOT ${CMAKE_BINARY_DIR}/boost-headers)
file(MAKE_DIRECTORY ${VESK_BOOST_ROOT})
file(CREATE_LINK /usr/include/boost ${VESK_BOOST_ROOT}/boost SYMBOLIC)
add_library(vesk_boost_headers INTERFACE)
target_include_directories(vesk_boost_headers SYSTEM INTERFACE ${VESK_BOOST_ROOT})
target_link_libraries(vesk_boost_headers INTERFACE ws2_32 mswsock)
add_library(Boost::headers ALIAS vesk_boost_headers)
add_library(vesk_boost_json STATIC ${CMAKE_CURRENT_LIST_DIR}/boost_json.cpp)
target_link_libraries(vesk_boost_json PUBLIC vesk_boost_headers)
add_library(Boost::json ALIAS vesk_boost_json)

find_package(CURL REQUIRED)
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB)
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 secur32 bcrypt advapi32)

# MinGW's GCC 12 reports false -Wstringop-overflow bounds inside std::string
# at -O2 and above, a known false positive; they stay warnings.
add_compile_options(-Wno-error=stringop-overflow)
