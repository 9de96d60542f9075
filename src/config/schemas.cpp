#include "config/schemas.h"

#include "config/deployment.h"

namespace vesk::config {

std::string SchemaURI(std::string_view path) {
  return "http://" + CurrentDeployment().schema_host + std::string(path);
}

std::string Xmlns(std::string_view prefix, std::string_view uri) {
  return " xmlns:" + std::string(prefix) + "=\"" + std::string(uri) + "\"";
}

}  // namespace vesk::config
