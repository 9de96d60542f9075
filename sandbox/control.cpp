/*
 * Serves the control interface: Handle matches the exact path and method to a handler. Most
 * handlers parse the JSON body, check each field and then change the shared State, meaning its
 * rules, request journal, application desk or dataset. Input is read with Boost.JSON. Output JSON
 * is assembled by hand, with AppendString quoting every string. Every reply goes through Json, and
 * refusals through Refused as {"error":...}. AddRule, AddEdit and the application handlers read
 * and check the whole body before they touch the state.
 */
#include "sandbox/control.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <algorithm>

#include "json/json.h"
#include "sandbox/demo.h"
#include "sandbox/edits.h"
#include "sandbox/documents.h"
#include "sandbox/generate.h"
#include "sandbox/identity.h"

namespace vesk::sandbox {
namespace {

namespace bj = boost::json;

// Writes s into out as a quoted JSON string, so quotes or control characters in keys, messages or
// request bodies keep the output valid; Marshal's result is discarded.
void AppendString(std::string& out, std::string_view s) { (void)json::Marshal(std::string(s), out); }

HttpReply Json(int status, std::string body) {
  HttpReply r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = std::move(body);
  // Every reply body, the refusals included, ends in a newline.
  r.body += '\n';
  return r;
}

HttpReply Refused(int status, std::string_view why) {
  std::string body = "{\"error\":";
  // The reason is quoted, so a message that echoes a key or path from the request cannot break the
  // JSON.
  AppendString(body, why);
  return Json(status, body + "}");
}

Result<bj::object> ParseObject(std::string_view body) {
  boost::system::error_code ec;
  bj::value v = bj::parse(body, ec);
  if (ec) return Error::New("the body is not JSON: " + ec.message());
  if (!v.is_object()) return Error::New("the body is not a JSON object");
  // The object is moved out of the parsed value instead of being copied.
  return std::move(v.as_object());
}

// Fields of a request body: absent is nullopt, the wrong kind an error.
Result<std::optional<std::string>> StringField(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  // An absent key gives a successful Result holding an empty optional, so callers can tell "not
  // given" from "given wrongly".
  if (v == nullptr) return std::optional<std::string>{};
  if (!v->is_string()) return Error::New(std::string(key) + " is not a string");
  return std::optional<std::string>(std::string(v->as_string()));
}

Result<std::optional<int64_t>> IntField(const bj::object& o, std::string_view key, int64_t low, int64_t high) {
  const bj::value* v = o.if_contains(key);
  if (v == nullptr) return std::optional<int64_t>{};
  // Boost.JSON holds a number as int64, uint64 or double. A double such as 1.5 or 1.0 matches
  // neither pointer and is refused.
  const int64_t* n = v->if_int64();
  const uint64_t* u = v->if_uint64();
  // A uint64 appears only for values above INT64_MAX, so with high at INT64_MAX any such value
  // fails. For example, "times":0 against 1..2147483647 fails with "times is not a whole number
  // from 1 to 2147483647".
  if ((n == nullptr && u == nullptr) || (n != nullptr && (*n < low || *n > high)) ||
      (u != nullptr && *u > static_cast<uint64_t>(high))) {
    return Error::New(std::string(key) + " is not a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high));
  }
  // A uint64 that reaches this point is at most `high`, so it fits in int64.
  return std::optional<int64_t>(n != nullptr ? *n : static_cast<int64_t>(*u));
}

std::string SizesJson(const Dataset& d) {
  std::string out = "{";
  for (Catalog c : kCatalogs) {
    // A comma goes before every key but the first; size above 1 means something follows "{". The
    // result looks like {"businessEntities":300,"enterprises":300,...}.
    if (out.size() > 1) out += ',';
    AppendString(out, Info(c).key);
    out += ':' + std::to_string(d.size(c));
  }
  return out + "}";
}

// The record edit a body names: "catalog", "guid" and, unless it deletes,
// "fields".
Result<RecordEdit> ReadEdit(const bj::object& o, bool deletion) {
  Result<std::optional<std::string>> key = StringField(o, "catalog");
  Result<std::optional<std::string>> guid = StringField(o, "guid");
  // An absent catalog, a non-string catalog and an unknown key all give the same message listing
  // the valid keys.
  const std::optional<Catalog> c = key.ok() && *key ? CatalogByKey(**key) : std::nullopt;
  if (!c) return Error::New("catalog is one of businessEntities, enterprises, countries, regions, units, purposes");
  // A guid of the wrong kind is reported as missing too.
  if (!guid.ok() || !*guid) return Error::New("guid is missing");
  // The patch stays empty for a deletion.
  RecordEdit edit{*c, **guid, deletion, {}};
  if (!deletion) {
    const bj::value* fields = o.if_contains("fields");
    if (fields == nullptr || !fields->is_object()) return Error::New("fields is missing or not an object");
    // The fields are kept as serialized JSON text and checked against the catalog's record form
    // before the edit is returned.
    edit.patch = bj::serialize(*fields);
    if (Error err = CheckPatch(*c, edit.patch)) return err;
  }
  return edit;
}

std::string VersionJson(const MadeVersion& v) {
  std::string out = "{\"guid\":";
  AppendString(out, v.guid);
  out += ",\"uuid\":";
  AppendString(out, v.uuid);
  out += ",\"updateDate\":";
  AppendString(out, v.update_date);
  return out + "}";
}

// A rule as a body of POST /rules gives it; `d` the dataset in force, which
// a change rule's record must be in.
Result<Rule> ReadRule(const bj::object& o, const Dataset& d) {
  Rule rule;
  Result<std::optional<std::string>> action = StringField(o, "action");
  if (!action.ok()) return action.error();
  // A non-string action is refused with StringField's own message; an absent or unknown one gets
  // the list of names.
  const std::optional<Action> kind = *action ? ActionByName(**action) : std::nullopt;
  if (!kind) return Error::New("action is one of " + ActionNames());
  rule.action = *kind;
  // Absent strings leave the Rule's fields at their defaults; present ones overwrite them.
  for (auto [key, field] : {std::pair{"path", &rule.path}, std::pair{"operation", &rule.operation},
                            std::pair{"body", &rule.body}, std::pair{"contentType", &rule.content_type},
                            std::pair{"faultCode", &rule.fault_code}, std::pair{"faultString", &rule.fault_string},
                            std::pair{"form", &rule.time_form}}) {
    Result<std::optional<std::string>> v = StringField(o, key);
    if (!v.ok()) return v.error();
    if (*v) *field = **v;
  }
  // One day: "seconds" goes up to 86400 and "ms" up to 86,400,000.
  constexpr int64_t kLongest = 24 * 3600;  // seconds: delays, trickles and stalls, in their units
  constexpr int64_t kLargestAnnounced = int64_t{1} << 60;
  struct Number {
    const char* key;
    int64_t low, high;
    int64_t* into;
  };
  // status is read into an int64 because IntField yields one. Its range starts at 100, so 0 can
  // only mean it was not given.
  int64_t status = 0;
  for (const Number& n : {Number{"status", 100, 599, &status}, Number{"ms", 0, kLongest * 1000, &rule.milliseconds},
                          Number{"seconds", 0, kLongest, &rule.seconds},
                          Number{"announced", 0, kLargestAnnounced, &rule.announced},
                          Number{"skip", 0, INT32_MAX, &rule.skip}, Number{"times", 1, INT32_MAX, &rule.times}}) {
    Result<std::optional<int64_t>> v = IntField(o, n.key, n.low, n.high);
    if (!v.ok()) return v.error();
    if (*v) *n.into = **v;
  }
  // The value is 0 or lies between 100 and 599, which fits in int.
  rule.status = static_cast<int>(status);
  // Lying attributes may be anything a peer could write, overflowing ones included.
  for (auto [key, field] : {std::pair{"total", &rule.total}, std::pair{"count", &rule.count},
                            std::pair{"offset", &rule.offset}}) {
    // The full int64 range refuses only non-integers and values above INT64_MAX. The field is
    // assigned even when the key is absent, leaving nullopt.
    Result<std::optional<int64_t>> v = IntField(o, key, INT64_MIN, INT64_MAX);
    if (!v.ok()) return v.error();
    *field = *v;
  }
  Result<std::optional<int64_t>> records = IntField(o, "records", 0, INT32_MAX);
  if (!records.ok()) return records.error();
  // records stays an optional, so the cap check below can tell absent from 0.
  rule.records = *records;

  switch (rule.action) {
    case Action::kStatus:
      // Only an absent status reaches this point, since a given one is at least 100.
      if (status == 0) return Error::New("a status rule needs a status");
      break;
    case Action::kCap:
      // The check is for presence: "records":0 passes it.
      if (!rule.records) return Error::New("a cap rule needs records");
      break;
    case Action::kTimeForm:
      // An absent form leaves time_form at its default, which is checked against the same list.
      if (std::find(kTimeForms.begin(), kTimeForms.end(), rule.time_form) == kTimeForms.end()) {
        std::string forms;
        // Joins the forms with ", " and no leading separator.
        for (std::string_view f : kTimeForms) forms.append(forms.empty() ? "" : ", ").append(f);
        return Error::New("form is one of " + forms);
      }
      break;
    case Action::kChange: {
      // A change rule reads its edit like POST /records/change, and the record must exist in the
      // dataset in force when the rule is added.
      Result<RecordEdit> edit = ReadEdit(o, false);
      if (!edit.ok()) return edit.error();
      if (!FindRecord(d, edit->catalog, edit->guid)) {
        return Error::New("no record " + edit->guid + " in " + std::string(Info(edit->catalog).key));
      }
      rule.edit = std::move(*edit);
      break;
    }
    // The other actions need no field beyond the shared ones.
    default:
      break;
  }
  return rule;
}

}  // namespace

// Matching is by exact path and method. A known path with another method falls through to the 404
// at the end.
HttpReply Control::Handle(const HttpRequest& request) {
  const std::string_view path = request.Path();
  const std::string_view method = request.method;
  if (path == "/status" && method == "GET") return Status();
  if (path == "/sizes" && method == "POST") return SetSizes(request);
  if (path == "/rules" && method == "POST") return AddRule(request);
  if (path == "/rules" && method == "DELETE") {
    state_.rules().Clear();
    return Json(200, "{}");
  }
  if (path == "/records/change" && method == "POST") return AddEdit(request, false);
  if (path == "/records/delete" && method == "POST") return AddEdit(request, true);
  if (path == "/requests" && method == "GET") return Requests();
  if (path == "/requests" && method == "DELETE") {
    state_.journal().Clear();
    return Json(200, "{}");
  }
  if (path == "/applications" && method == "GET") return Json(200, state_.desk().StatusJson());
  if (path == "/applications/settings" && method == "POST") return ApplicationSettings(request);
  if (path == "/applications/reject" && method == "POST") return PlanOutcome(request, true);
  if (path == "/applications/miscount" && method == "POST") return PlanOutcome(request, false);
  if (path == "/reset" && method == "POST") {
    state_.Reset();
    return Json(200, "{}");
  }
  return Refused(404, "no route " + std::string(method) + " " + std::string(path));
}

HttpReply Control::Status() const {
  // The shared_ptr keeps one Dataset alive, so the seed and every size come from the same snapshot
  // even if the dataset is replaced meanwhile.
  const std::shared_ptr<const Dataset> d = state_.data();
  std::string out = "{\"seed\":" + std::to_string(d->seed) + ",\"issuer\":";
  AppendString(out, kDemoBusinessEntityGuid);
  return Json(200, out + ",\"sizes\":" + SizesJson(*d) + "}");
}

HttpReply Control::SetSizes(const HttpRequest& request) {
  Result<bj::object> body = ParseObject(request.body);
  if (!body.ok()) return Refused(400, body.error().Text());
  // Each key is looked up as a catalog before its value is checked, so an unknown key is reported
  // even when its value is fine. For example, {"units":5} sets the units catalog to 5 records.
  Error err = state_.Change([&](Dataset& d) -> Error {
    for (const auto& [key, value] : *body) {
      const std::optional<Catalog> c = CatalogByKey(key);
      if (!c) return Error::New("unknown catalog " + std::string(key));
      // IntField looks the key up again. A value below 0, above 1,000,000 or not an integer is
      // refused.
      Result<std::optional<int64_t>> n = IntField(*body, key, 0, static_cast<int64_t>(kMaxCatalogSize));
      if (!n.ok()) return n.error();
      // The optional is engaged because the key comes from this object, and the range check makes
      // the cast exact.
      d.of(*c).size = static_cast<uint64_t>(**n);
    }
    return Error();
  });
  if (err) return Refused(400, err.Text());
  // On success the answer is the same as GET /status.
  return Status();
}

HttpReply Control::AddRule(const HttpRequest& request) {
  Result<bj::object> parsed = ParseObject(request.body);
  if (!parsed.ok()) return Refused(400, parsed.error().Text());
  // The rule is checked against the dataset in force now, which matters for change rules.
  Result<Rule> rule = ReadRule(*parsed, *state_.data());
  if (!rule.ok()) return Refused(400, rule.error().Text());
  state_.rules().Add(std::move(*rule));
  return Json(200, "{}");
}

HttpReply Control::AddEdit(const HttpRequest& request, bool deletion) {
  Result<bj::object> parsed = ParseObject(request.body);
  if (!parsed.ok()) return Refused(400, parsed.error().Text());
  Result<RecordEdit> edit = ReadEdit(*parsed, deletion);
  if (!edit.ok()) return Refused(400, edit.error().Text());
  Result<MadeVersion> made = MakeEdit(state_, *edit);
  // A failed edit is answered 404, the code for an unknown record.
  if (!made.ok()) return Refused(404, made.error().Text());
  return Json(200, VersionJson(*made));
}

HttpReply Control::ApplicationSettings(const HttpRequest& request) {
  Result<bj::object> parsed = ParseObject(request.body);
  if (!parsed.ok()) return Refused(400, parsed.error().Text());
  const bj::object& o = *parsed;
  // Every field is read before any is used, and each is optional.
  Result<std::optional<int64_t>> polls = IntField(o, "inProcessPolls", 0, 1000);
  Result<std::optional<int64_t>> documents =
      IntField(o, "documents", 0, static_cast<int64_t>(kMaxRecordsPerEnterprise));
  Result<std::optional<int64_t>> stock = IntField(o, "stockEntries", 0, static_cast<int64_t>(kMaxRecordsPerEnterprise));
  Result<std::optional<std::string>> enterprise = StringField(o, "enterprise");
  // Any error refuses the request before the desk changes; this order decides which message is
  // reported when several fields are wrong.
  for (const Error* e : {&polls.error(), &documents.error(), &stock.error(), &enterprise.error()}) {
    if (*e) return Refused(400, e->Text());
  }
  // An absent count of polls leaves the current setting alone.
  if (*polls) state_.desk().SetInProcessPolls(static_cast<int>(**polls));
  // Turns a checked, non-negative int64 into a count; an absent value stays absent.
  auto count = [](const std::optional<int64_t>& v) {
    return v ? std::optional<uint64_t>(static_cast<uint64_t>(*v)) : std::nullopt;
  };
  // An absent enterprise is passed on as nullopt, together with whichever totals were given.
  state_.desk().SetTotals(*enterprise, count(*documents), count(*stock));
  return Json(200, state_.desk().StatusJson());
}

HttpReply Control::PlanOutcome(const HttpRequest& request, bool reject) {
  Result<bj::object> parsed = ParseObject(request.body);
  if (!parsed.ok()) return Refused(400, parsed.error().Text());
  const bj::object& o = *parsed;
  Result<std::optional<std::string>> kind = StringField(o, "operation");
  // A wrong kind, an absent operation and an unknown one all get the same message listing the four
  // accepted kinds.
  if (!kind.ok() || !*kind || !IsApplicationKind(**kind)) {
    return Refused(400, "operation is one of getVetDocumentListRequest, getStockEntryListRequest, "
                        "processIncomingConsignmentRequest, resolveDiscrepancyRequest");
  }
  Result<std::optional<int64_t>> times = IntField(o, "times", 0, INT32_MAX);
  if (!times.ok()) return Refused(400, times.error().Text());
  // An absent times means 1; 0 is accepted.
  const int n = static_cast<int>(times->value_or(1));
  if (!reject) {
    state_.desk().MiscountNext(**kind, n);
    return Json(200, "{}");
  }
  Result<std::optional<std::string>> code = StringField(o, "code");
  Result<std::optional<std::string>> error = StringField(o, "error");
  // Wrong kinds are refused here; an absent code or error takes the default written below.
  if (!code.ok() || !error.ok()) return Refused(400, "code and error are strings");
  state_.desk().RejectNext(**kind, n,
                           Rejection{code->value_or("APLM0005"), error->value_or("Заявка отклонена")});
  return Json(200, "{}");
}

HttpReply Control::Requests() const {
  std::string out = "[";
  // Entries are written in the journal's order, separated by commas after the first.
  for (const HttpRequest& r : state_.journal().All()) {
    if (out.size() > 1) out += ',';
    out += "{\"method\":";
    AppendString(out, r.method);
    out += ",\"target\":";
    AppendString(out, r.target);
    out += ",\"headers\":[";
    for (std::size_t i = 0; i < r.headers.size(); ++i) {
      // Each header becomes a [name,value] pair, with a comma before every pair but the first.
      out += i == 0 ? "[" : ",[";
      AppendString(out, r.headers[i].first);
      out += ',';
      AppendString(out, r.headers[i].second);
      out += ']';
    }
    out += "],\"body\":";
    AppendString(out, r.body);
    out += '}';
  }
  return Json(200, out + "]");
}

}  // namespace vesk::sandbox
