// The XML writer for described records, in two modes of one engine:
//
//   MarshalIndent    the prefixed form of the operation bodies sent to the
//                    remote service: element names from each field's "nxml"
//                    annotation ("vd:volume", chains "vd:vetCertificate>bs:uuid",
//                    flags attr/chardata/cdata/innerxml/comment/omitempty),
//                    the root named by the record's XMLName, times in the
//                    RFC 3339 form with fraction. No declaration, no
//                    namespace declarations: the envelope declares the prefixes.
//   MarshalPlainXML  the read-only XML views of stored documents: the XML
//                    declaration, a line break, then the element tree under
//                    the given root, names from each field's XML name, every
//                    field written, three blanks of indentation per level,
//                    times in the service form, and the line
//                    "Marshaller of time" on `notices` for each time written.
//
// Both return the whole text or an error (and then no text). Calls may run
// concurrently; per-type descriptions are computed once and shared.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/error.h"
#include "models/requests.h"
#include "models/vetdocument.h"
#include "nxml/encoder.h"
#include "nxml/typeinfo.h"

namespace vesk::nxml {

namespace detail {
std::ostream& StdErr();
}  // namespace detail

inline constexpr std::string_view kXMLHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

template <class T>
Result<std::string> MarshalIndent(const T& v, std::string_view prefix, std::string_view indent) {
  return detail::Encode(detail::TypeOf<T>(), &v, {detail::Mode::kPrefixed, prefix, indent});
}

template <class T>
Result<std::string> MarshalPlainXML(const T& v, std::string_view root, std::ostream& notices = detail::StdErr()) {
  const detail::Name name{{}, root};
  Result<std::string> tree = detail::Encode(detail::TypeOf<T>(), &v, {detail::Mode::kPlain, "", "   ", &name, &notices});
  if (!tree.ok()) return tree.error();
  return std::string(kXMLHeader) + *tree;
}

// Written once, in the library.
extern template Result<std::string> MarshalIndent(const models::ProcessIncomingConsignmentRequest&,
                                                  std::string_view, std::string_view);
extern template Result<std::string> MarshalIndent(const models::resolveDiscrepancyRequest&, std::string_view,
                                                  std::string_view);
extern template Result<std::string> MarshalIndent(const models::PrepareOutgoingConsignmentRequest&,
                                                  std::string_view, std::string_view);
extern template Result<std::string> MarshalPlainXML(const models::VetDocument&, std::string_view, std::ostream&);
extern template Result<std::string> MarshalPlainXML(const models::StockEntry&, std::string_view, std::ostream&);

}  // namespace vesk::nxml
