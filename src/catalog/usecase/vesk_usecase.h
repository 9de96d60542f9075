// The family's calls to the remote service: the two synchronisations, the
// single-record fetch and the decoding of list pages; included only by the
// .cpp file that instantiates the members.
#pragma once

#include <cstdio>

#include "catalog/usecase/catalog_usecase.h"
#include "config/params.h"
#include "log/escape.h"
#include "log/log.h"
#include "remote/client.h"
#include "xml/decode.h"

namespace vesk::catalog {

namespace detail {

// The body as the wire log shows it: white space around it removed.
std::string_view Trimmed(std::string_view body);

}  // namespace detail

template <class C>
Result<Page<C>> UnmarshallListResponse(std::string_view body) {
  constexpr const Names& n = C::names;
  ListAnswer<C> answer;
  if (Error err = xml::DecodeEnvelope(body, answer)) {
    return Error::Wrap("usecase UnmarshallGet" + std::string(n.plural) + "ListResponse xml error: \n\t", err);
  }
  if (answer.List.Total > 0) {
    log::Info("Unmarshall ", n.plural, "List total/count/offset:", answer.List.Total, answer.List.Count,
              answer.List.Offset);
    return std::move(answer.List);
  }
  if (answer.Changes.Total > 0) {
    log::Info("Unmarshall ", n.singular, "ChangesList total/count/offset:", answer.Changes.Total,
              answer.Changes.Count, answer.Changes.Offset);
    return std::move(answer.Changes);
  }
  return Page<C>{};  // no list: a SOAP fault or an empty catalog ends the synchronisation
}

template <class C>
template <class Request, class Take>
Error Usecase<C>::Pages(const std::string& op, Request request, Take take) {
  const config::Params& settings = config::Settings();
  const int n = settings.RunLevel.S.Get()->CatalogCount;
  remote::Client client(remote::Options::FromSettings());  // one for every page
  for (int offset = 0;; offset += n) {
    const std::string envelope = request(n, offset);
    Result<remote::Answer> answer = client.Post(settings.*names_.url, envelope);
    if (!answer.ok()) return Error::Wrap("usecase " + op + " http error: \n\t", answer.error());
    log::Trace(envelope);
    log::Trace(detail::Trimmed(answer->body));
    Result<Page<C>> page = UnmarshallListResponse<C>(answer->body);
    if (!page.ok()) return Error::Wrap("usecase " + op + " xml unmarshall error: \n\t", page.error());
    // Stored before the next page is asked for: memory holds one page at most.
    if (!page->Items) page->Items.emplace();
    take(*page->Items);
    if (page->Count + page->Offset >= page->Total) return Error();
  }
}

template <class C>
Error Usecase<C>::GetList() {
  const std::string op = "Get" + std::string(names_.singular) + "List";
  Error err = Pages(
      op, [&](int count, int offset) { return envelopes_.List(count, offset); },
      // A page that cannot be stored does not stop the synchronisation.
      [&](std::vector<T>& records) { (void)repository_->StoreBatch(records); });
  if (err) return err;
  return Error::Wrap("usecase " + op + " could not set SyncTime: \n\t",
                     repository_->SetSyncTime(models::VeskTime::Now()));
}

template <class C>
Error Usecase<C>::GetChangesList() {
  const std::string op = "Get" + std::string(names_.singular) + "ChangesList";
  Result<models::VeskTime> since = repository_->GetSyncTime();
  if (!since.ok()) {
    log::Error(since.error());
    return since.error();
  }
  log::Info("Syncing ", names_.plural, " since: ", since->String());
  Error err = Pages(
      op, [&](int count, int offset) { return envelopes_.Changes(count, offset, *since); },
      [&](std::vector<T>& records) {
        // Only the last version of a record counts: inactive ones leave the
        // store, active ones are stored together. Failures are not reported.
        std::vector<T> active;
        for (T& r : records) {
          if (!r.Last) continue;
          if (r.Active) {
            active.push_back(std::move(r));
          } else {
            (void)repository_->DeleteByGUID(r.GUID);
            log::Info("non active ", names_.singular, " deleted from bucket");
          }
        }
        (void)repository_->StoreBatch(active);
      });
  if (err) return err;
  if (Error set = repository_->SetSyncTime(models::VeskTime::Now())) {
    return Error::Wrap("usecase " + op + " could not set SyncTime: \n\t", set);
  }
  log::Info(names_.plural, " have been synced ");
  return Error();
}

template <class C>
Result<typename C::Record> Usecase<C>::GetByGUID(const std::string& guid) {
  const std::string op = "usecase Get" + std::string(names_.singular) + "GUID ";
  log::Trace("acquiring semaphore");
  C::sem.acquire();
  struct Release {
    ~Release() { C::sem.release(); }
  } release;
  log::Trace(names_.singular, " guid start", guid);

  const config::Params& settings = config::Settings();
  const std::string envelope = envelopes_.ByGUID(guid);
  remote::Client client(remote::Options::FromSettings());
  Result<remote::Answer> answer = client.Post(settings.*names_.url, envelope);
  if (!answer.ok()) {
    return Error::Wrap("usecase Get" + std::string(names_.singular) + "ByGUID http error: \n\t", answer.error());
  }
  if (settings.LogLevel == log::Level::kTrace) {
    const std::string_view body = detail::Trimmed(answer->body);
    std::fprintf(stderr, "%s\n%s\n", envelope.c_str(), log::Escaped(body).c_str());
  }
  GUIDAnswer<C> decoded;
  if (Error err = xml::DecodeEnvelope(answer->body, decoded)) return Error::Wrap(op + "unmarshall error: \n\t", err);
  if (decoded.Record.GUID.empty()) return Error::New(op + "empty struct error");  // the answer held no record
  if (Error err = repository_->Store(decoded.Record)) return Error::Wrap(op + "store error: \n\t", err);
  return std::move(decoded.Record);
}

}  // namespace vesk::catalog
