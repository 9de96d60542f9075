/*
 * Writes the fixed head and tail of a list request body, between which the modules put what is
 * listed.
 */
#include "application/usecase/list_request.h"

#include "application/usecase/application_usecase.h"
#include "base/uuid.h"
#include "nxml/escape.h"

namespace vesk::application {

std::string ListRequestStart(std::string_view operation, std::string_view login, int count) {
  std::string s = "\n<";
  s.append(operation).append(">\n  ");
  s.append(kTransactionIdStart).append(NewUUID()).append(kTransactionIdEnd);
  s.append("\n  <vesk:initiator>\n    <vd:login>").append(nxml::Escaped(login));
  s.append("</vd:login>\n  </vesk:initiator>\n  <bs:listOptions>\n    ");
  s.append(kCountStart).append(std::to_string(count)).append(kCountEnd).append("\n    ");
  // The first page always starts at offset 0 with the given count. For example, count 100 gives
  // <bs:count>100</bs:count> followed by <bs:offset>0</bs:offset>.
  s.append(kOffsetStart).append("0").append(kOffsetEnd).append("\n  </bs:listOptions>\n");
  return s;
}

std::string ListRequestEnd(std::string_view operation) {
  std::string s = "</";
  return s.append(operation).append(">\n");
}

}  // namespace vesk::application
