# Adds every direct subdirectory of the current source directory that has a
# CMakeLists.txt, so a library's tests, benchmarks or fuzz targets join the
# build once their directory exists.
function(vesk_add_subdirectories)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(d IN LISTS dirs)
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
