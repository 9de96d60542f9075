/*
 * Keeps the registry as a map ordered by (path, operation), so Find is one exact lookup and Serves
 * one ordered search.
 */
#include "sandbox/operations.h"

#include "sandbox/answers.h"

namespace vesk::sandbox {

void Operations::Add(std::string_view path, std::string_view operation, Operation op) {
  // Adding the same path and operation again replaces the earlier handler.
  ops_.insert_or_assign(std::pair{std::string(path), std::string(operation)}, std::move(op));
}

const Operation* Operations::Find(std::string_view path, std::string_view operation) const {
  auto it = ops_.find(std::pair{std::string(path), std::string(operation)});
  return it == ops_.end() ? nullptr : &it->second;
}

bool Operations::Serves(std::string_view path) const {
  // An empty operation name sorts before any other, so lower_bound lands on the path's first entry
  // if the path has any.
  auto it = ops_.lower_bound(std::pair{std::string(path), std::string()});
  return it != ops_.end() && it->first.first == path;
}

SoapReply FaultReply(std::string_view code, std::string_view text) { return SoapReply{500, Fault(code, text)}; }

}  // namespace vesk::sandbox
