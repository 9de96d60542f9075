# The libraries below src/, one directory each, every one listed after the
# libraries it links, so that the list reads as the layering of the service.
# CMake resolves links in any order; the order is for the reader.
set(VESK_MODULES
  base
  log
  store
  models
  json
  persistence
  xml
  nxml
  httpserver
  config
  middleware
  console
  rest
  remote
  catalog
  myBusinessEntity
  application
  vetDocument
  stockEntry
  settings
  backup
  enums
  metrics
  app)
foreach(m IN LISTS VESK_MODULES)
  add_subdirectory(src/${m})
endforeach()
