// The writer for the records this service sends and serves, compiled here
// once so that its users do not build the type tables again.
#include <iostream>

#include "nxml/nxml.h"

namespace vesk::nxml {

namespace detail {
std::ostream& StdErr() { return std::cerr; }
}  // namespace detail

template Result<std::string> MarshalIndent(const models::ProcessIncomingConsignmentRequest&, std::string_view,
                                           std::string_view);
template Result<std::string> MarshalIndent(const models::resolveDiscrepancyRequest&, std::string_view,
                                           std::string_view);
template Result<std::string> MarshalIndent(const models::PrepareOutgoingConsignmentRequest&, std::string_view,
                                           std::string_view);
template Result<std::string> MarshalPlainXML(const models::VetDocument&, std::string_view, std::ostream&);
template Result<std::string> MarshalPlainXML(const models::StockEntry&, std::string_view, std::ostream&);

}  // namespace vesk::nxml
