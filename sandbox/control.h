// The control interface: plain HTTP with JSON bodies on a loopback port of
// its own, for tests and demos to steer the service side. Routes:
//
//   GET    /status          {"seed":1,"issuer":"<demo business entity GUID>","sizes":{"businessEntities":300,...}}
//   POST   /sizes           {"businessEntities":100000,...}: sizes of the named catalogs (0 to 1000000);
//                           answers the sizes in force, like /status
//   POST   /rules           one rule: {"action":...,"path":"/platform/...","operation":"getUnitListRequest"
//                           (each optional: any), "skip":n (optional: the first n matching requests are
//                           answered as if the rule were not there, and do not count against "times"),
//                           "times":n (optional: every request after the skipped ones)} and per action:
//                           transport rules, of which the first matching one decides how a request is answered:
//                             "fault" {"faultCode","faultString","status" (default 500)}: a SOAP fault
//                             "status" {"status","body","contentType"}: any answer
//                             "html" {"status" (default 503)}: an HTML error page, as a proxy sends
//                             "delay" {"ms"}: the normal answer after the pause
//                             "stall" {"seconds"}: no answer; closed after that long (0 or absent: when
//                               the client closes)
//                             "endless" {"announced"}: status 200 and headers, then a body that never ends
//                               until the client closes: chunked, or with that Content-Length when above 0
//                               (once that much is sent the connection is held open); it takes no more
//                               memory however long it runs
//                             "trickle" {"ms"}: the normal answer, one byte every ms milliseconds
//                             "cut": the status line of a 200 answer, then the connection is closed
//                             "quote" {"status" (default 500)}: a SOAP fault whose faultstring holds the
//                               whole request body, markup escaped
//                           shaping rules, every matching one bending the normal answer (with or without a
//                           transport rule that sends it), merged into the operation's shaping:
//                             "cap" {"records"}: list pages hold at most that many records (the smallest
//                               of several caps holds); total, count and offset stay true
//                             "lie" {"total","count","offset","records"} (each optional): list pages carry
//                               these attributes instead of the true ones, and that many records (0: none)
//                               instead of the page asked for; a later rule's values replace an earlier one's
//                             "timeForm" {"form": "Z"|"fraction"|"offset"|"zfraction"}: every xsd:dateTime
//                               value in that lexical form, the same instant
//                           and "change" {"catalog","guid","fields"}: every matching request first gives the
//                           record a new version, as POST /records/change does, then is answered
//   DELETE /rules           removes every rule
//   POST   /records/change  {"catalog":"units","guid":"...","fields":{"Name":"..."}}: a new version of the
//                           record with the fields given (the record's JSON form; the head fields UUID,
//                           GUID, Active, Last, Status, CreateDate, UpdateDate, Previous, Next stay the
//                           sandbox's); answers {"guid":...,"uuid":...,"updateDate":...} of the new version
//   POST   /records/delete  {"catalog":"units","guid":"..."}: a new version that deletes the record
//                           (active false, last true); answers like a change
//   GET    /requests        the requests the service side received, newest last:
//                           [{"method":...,"target":...,"headers":[[name,value],...],"body":...}]
//   DELETE /requests        forgets them
//   GET    /applications    the application desk: {"inProcessPolls":1,"documents":250,"stockEntries":120,
//                           "applications":<submitted so far>}
//   POST   /applications/settings  {"inProcessPolls":n,"documents":n,"stockEntries":n,"enterprise":"guid"}
//                           (each optional): "IN_PROCESS" answers before a result, and the records of
//                           every enterprise's lists (of the one enterprise when "enterprise" is given)
//   POST   /applications/reject    {"operation":"getVetDocumentListRequest","times":1,"code":"...","error":"..."}:
//                           the next applications of that data operation are rejected with this error
//   POST   /applications/miscount  {"operation":"...","times":1}: their list pages carry a count one higher
//                           than their records
//   POST   /reset           back to the start: sizes, no edits, no rules, no requests, no applications
//
// Refused requests are answered 400 (404 for an unknown route or record)
// with {"error":"..."}.
#pragma once

#include "sandbox/http.h"
#include "sandbox/state.h"

namespace vesk::sandbox {

class Control {
 public:
  explicit Control(State& state) : state_(state) {}
  HttpReply Handle(const HttpRequest& request);

 private:
  HttpReply Status() const;
  HttpReply SetSizes(const HttpRequest& request);
  HttpReply AddRule(const HttpRequest& request);
  HttpReply AddEdit(const HttpRequest& request, bool deletion);
  HttpReply Requests() const;
  HttpReply ApplicationSettings(const HttpRequest& request);
  HttpReply PlanOutcome(const HttpRequest& request, bool reject);

  State& state_;
};

}  // namespace vesk::sandbox
