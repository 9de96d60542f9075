// The control interface: plain HTTP with JSON bodies on a loopback port of
// its own, for tests and demos to steer the service side. Routes:
//
//   GET    /status          {"seed":1,"issuer":"<demo business entity GUID>","sizes":{"businessEntities":300,...}}
//   POST   /sizes           {"businessEntities":100000,...}: sizes of the named catalogs (0 to 1000000);
//                           answers the sizes in force, like /status
//   POST   /rules           one rule: {"action":"fault"|"status"|"html"|"delay"|"stall",
//                           "path":"/platform/...","operation":"getUnitListRequest" (each optional: any),
//                           "times":n (optional: every request), and per action "faultCode","faultString"
//                           (fault), "status","body","contentType" (status), "status" (html, default 503),
//                           "ms" (delay), "seconds" (stall; 0 or absent: until the client closes)}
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
