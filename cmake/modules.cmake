# Libraries in dependency order. A directory joins the build once it exists,
# so modules can land one at a time.
set(VESK_MODULES
  base
  log
  store
  persistence
  models
  json
  xml
  nxml
  httpserver
  config
  middleware
  console
  rest
  remote
  application
  businessEntity
  country
  enterprise
  enums
  myBusinessEntity
  purpose
  region
  settings
  stockEntry
  unit
  vetDocument
  catalog
  app)
foreach(m IN LISTS VESK_MODULES)
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/${m}/CMakeLists.txt)
    add_subdirectory(src/${m})
  endif()
endforeach()
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()
