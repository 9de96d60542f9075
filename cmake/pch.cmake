# Precompiled headers. GoogleTest and the standard library are parsed once for
# every test program: one header is compiled here and reused by each target
# below tests/ that links GoogleTest. Reuse needs the same compile options,
# which every target of the tree shares.
add_library(vesk_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(vesk_test_pch PRIVATE GTest::gtest)
target_precompile_headers(vesk_test_pch PRIVATE
  <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory>
  <mutex> <optional> <set> <string> <string_view> <thread> <vector>)

# Every target defined in `dir` and the directories below it.
function(vesk_targets_below dir out)
  get_property(all DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s IN LISTS subdirs)
    vesk_targets_below(${s} below)
    list(APPEND all ${below})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Gives every GoogleTest target below `dir` the shared header.
function(vesk_share_test_pch dir)
  vesk_targets_below(${dir} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT type MATCHES "EXECUTABLE|STATIC_LIBRARY" OR NOT libs MATCHES "GTest::")
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM vesk_test_pch)
  endforeach()
endfunction()
