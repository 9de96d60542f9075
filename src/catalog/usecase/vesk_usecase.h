// The family's calls to the remote service: the two synchronisations, the
// single-record fetch and the decoding of list pages; included only by the
// .cpp file that instantiates the members.
#pragma once

#include <cstdint>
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
  // A list that holds records counts whatever total it reports: a total
  // of 0 does not make the records of the page vanish.
  auto holds = [](const Page<C>& p) { return p.Total > 0 || (p.Items && !p.Items->empty()); };
  if (holds(answer.List)) {
    log::Info("Unmarshall ", n.plural, "List total/count/offset:", answer.List.Total, answer.List.Count,
              answer.List.Offset);
    return std::move(answer.List);
  }
  if (holds(answer.Changes)) {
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
  const int64_t n = settings.RunLevel.S.Get()->CatalogCount;
  remote::Client client(remote::Options::FromSettings());  // one for every page
  // The request offset counts the records received so far, so a page
  // capped below n leaves no gap. Remote numbers are read as 64-bit values.
  for (int64_t offset = 0;;) {
    const std::string envelope = request(n, offset);
    Result<remote::Answer> answer = client.Post(settings.*names_.url, envelope);
    if (!answer.ok()) return Error::Wrap("usecase " + op + " http error: \n\t", answer.error());
    log::Trace(envelope);
    log::Trace(detail::Trimmed(answer->body));
    Result<Page<C>> page = UnmarshallListResponse<C>(answer->body);
    if (!page.ok()) return Error::Wrap("usecase " + op + " xml unmarshall error: \n\t", page.error());
    if (!page->Items) page->Items.emplace();
    const int64_t received = static_cast<int64_t>(page->Items->size());
    const int64_t total = page->Total;
    // Only the first answer may be empty (an empty list, or an answer with
    // no list at all). A later page is asked for only because the previous
    // one reported more records, so an empty one would leave them unfetched
    // and, asked again, never move the offset.
    if (received == 0) {
      if (offset == 0 && total <= 0) return Error();
      return Error::New("usecase " + op + " no progress error: no record at offset " + std::to_string(offset) +
                        " of total " + std::to_string(total));
    }
    // Stored before the next page is asked for: memory holds one page at most.
    if (Error err = take(*page->Items)) return Error::Wrap("usecase " + op + " store error: \n\t", err);
    offset += received;
    if (offset >= total) return Error();
  }
}

template <class C>
Error Usecase<C>::Finish(const std::string& op, const models::VeskTime& started, Error err) {
  if (!err) err = Error::Wrap("usecase " + op + " could not set SyncTime: \n\t", repository_->SetSyncTime(started));
  if (err) log::Error(err);  // run in the background: the log is where a failure shows
  return err;
}

template <class C>
Error Usecase<C>::GetList() {
  const std::string op = "Get" + std::string(names_.singular) + "List";
  const models::VeskTime started = models::VeskTime::Now();
  Error err = Pages(
      op, [&](int64_t count, int64_t offset) { return envelopes_.List(count, offset); },
      [&](const std::vector<T>& records) { return repository_->StoreBatch(records); });
  return Finish(op, started, std::move(err));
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
  const models::VeskTime started = models::VeskTime::Now();
  Error err = Pages(
      op, [&](int64_t count, int64_t offset) { return envelopes_.Changes(count, offset, *since); },
      [&](std::vector<T>& records) {
        // Only the last version of a record counts: inactive ones leave the
        // store, active ones are stored, all in one transaction.
        std::vector<std::string> removed;
        std::vector<T> active;
        for (T& r : records) {
          if (!r.Last) continue;
          if (r.Active) {
            active.push_back(std::move(r));
          } else {
            removed.push_back(r.GUID);
          }
        }
        Error stored = repository_->StoreChanges(removed, active);
        if (!stored) {
          for (size_t i = 0; i < removed.size(); ++i) log::Info("non active ", names_.singular, " deleted from bucket");
        }
        return stored;
      });
  if (Error failed = Finish(op, started, std::move(err))) return failed;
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
