// The catalog use case's calls to the remote service: the two
// synchronisations, the single-record fetch and the decoding of list pages.
#include <cstdio>

#include "catalog/paging.h"
#include "catalog/usecase/catalog_usecase.h"
#include "config/params.h"
#include "log/escape.h"
#include "log/log.h"
#include "remote/client.h"

namespace vesk::catalog {
namespace {

// The body as the wire log shows it: white space around it removed.
std::string_view Trimmed(std::string_view body) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = body.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return body.substr(first, body.find_last_not_of(kSpace) - first + 1);
}

// A list that holds records counts whatever total it reports: a total of 0
// does not make the records of the page vanish.
bool Holds(const EntryPage& p) { return p.total > 0 || !p.entries.empty(); }

}  // namespace

Result<EntryPage> UnmarshallListResponse(const Traits& traits, std::string_view body) {
  const Names& n = traits.names;
  Result<ListPages> answer = traits.codec.list_answer(body);
  if (!answer.ok()) {
    return Error::Wrap("usecase UnmarshallGet" + std::string(n.plural) + "ListResponse xml error: \n\t",
                       answer.error());
  }
  if (Holds(answer->list)) {
    const EntryPage& p = answer->list;
    log::Info("Unmarshall ", n.plural, "List total/count/offset:", p.total, p.count, p.offset);
    return std::move(answer->list);
  }
  if (Holds(answer->changes)) {
    const EntryPage& p = answer->changes;
    log::Info("Unmarshall ", n.singular, "ChangesList total/count/offset:", p.total, p.count, p.offset);
    return std::move(answer->changes);
  }
  return EntryPage{};  // no list: a SOAP fault or an empty catalog ends the synchronisation
}

Error CatalogUsecase::Pages(const std::string& op, const Request& request, const Take& take) {
  const config::Params& settings = config::Settings();
  const int64_t n = settings.RunLevel.S.Get()->CatalogCount;
  remote::Client client(remote::Options::FromSettings(limits_));  // one for every page
  for (RecordPaging paging;;) {
    const std::string envelope = request(n, paging.offset());
    Result<remote::Answer> answer = client.Post(settings.*names().url, envelope);
    if (!answer.ok()) return Error::Wrap("usecase " + op + " http error: \n\t", answer.error());
    log::Trace(envelope);
    log::Trace(Trimmed(answer->body));
    Result<EntryPage> page = UnmarshallListResponse(traits(), answer->body);
    if (!page.ok()) return Error::Wrap("usecase " + op + " xml unmarshall error: \n\t", page.error());
    const int64_t received = static_cast<int64_t>(page->entries.size());
    Result<bool> admitted = paging.Admit(received, page->total);
    if (!admitted.ok()) return Error::Wrap("usecase " + op + " no progress error: ", admitted.error());
    if (!*admitted) return Error();
    // Stored before the next page is asked for: memory holds one page at most.
    if (Error err = take(page->entries)) return Error::Wrap("usecase " + op + " store error: \n\t", err);
    if (!paging.Advance(received, page->total)) return Error();
  }
}

Error CatalogUsecase::Finish(const std::string& op, const models::VeskTime& started,
                             std::chrono::steady_clock::time_point began, Error err) {
  last_took_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (!err) err = Error::Wrap("usecase " + op + " could not set SyncTime: \n\t", repository_->SetSyncTime(started));
  if (err) log::Error(err);  // run in the background: the log is where a failure shows
  return err;
}

Error CatalogUsecase::GetList() {
  const std::string op = "Get" + std::string(names().singular) + "List";
  const models::VeskTime started = models::VeskTime::Now();
  const auto began = std::chrono::steady_clock::now();
  Error err = Pages(
      op, [&](int64_t count, int64_t offset) { return envelopes_.List(count, offset); },
      [&](const std::vector<Entry>& entries) { return repository_->StoreBatch(entries); });
  return Finish(op, started, began, std::move(err));
}

Error CatalogUsecase::GetChangesList() {
  const std::string op = "Get" + std::string(names().singular) + "ChangesList";
  Result<models::VeskTime> since = repository_->GetSyncTime();
  if (!since.ok()) {
    log::Error(since.error());
    return since.error();
  }
  log::Info("Syncing ", names().plural, " since: ", since->String());
  const models::VeskTime started = models::VeskTime::Now();
  const auto began = std::chrono::steady_clock::now();
  Error err = Pages(
      op, [&](int64_t count, int64_t offset) { return envelopes_.Changes(count, offset, *since); },
      [&](std::vector<Entry>& entries) {
        // Only the last version of a record counts: inactive ones leave the
        // store, active ones are stored, all in one transaction.
        std::vector<std::string> removed;
        std::vector<Entry> active;
        for (Entry& e : entries) {
          if (!e.last) continue;
          if (e.active) {
            active.push_back(std::move(e));
          } else {
            removed.push_back(e.guid);
          }
        }
        Error stored = repository_->StoreChanges(removed, active);
        if (!stored) {
          for (size_t i = 0; i < removed.size(); ++i) log::Info("non active ", names().singular, " deleted from bucket");
        }
        return stored;
      });
  if (Error failed = Finish(op, started, began, std::move(err))) return failed;
  log::Info(names().plural, " have been synced ");
  return Error();
}

Result<Single> CatalogUsecase::GetByGUID(const std::string& guid) {
  const std::string singular(names().singular);
  const std::string op = "usecase Get" + singular + "GUID ";
  log::Trace("acquiring semaphore");
  traits().sem.acquire();
  struct Release {
    std::binary_semaphore& sem;
    ~Release() { sem.release(); }
  } release{traits().sem};
  log::Trace(singular, " guid start", guid);

  const config::Params& settings = config::Settings();
  const std::string envelope = envelopes_.ByGUID(guid);
  remote::Client client(remote::Options::FromSettings(limits_));
  Result<remote::Answer> answer = client.Post(settings.*names().url, envelope);
  if (!answer.ok()) return Error::Wrap("usecase Get" + singular + "ByGUID http error: \n\t", answer.error());
  if (settings.LogLevel == log::Level::kTrace) {
    const std::string_view body = Trimmed(answer->body);
    std::fprintf(stderr, "%s\n%s\n", envelope.c_str(), log::Escaped(body).c_str());
  }
  Result<Single> decoded = traits().codec.guid_answer(answer->body);
  if (!decoded.ok()) return Error::Wrap(op + "unmarshall error: \n\t", decoded.error());
  if (decoded->entry.guid.empty()) return Error::New(op + "empty struct error");  // the answer held no record
  if (Error err = repository_->Store(decoded->entry)) return Error::Wrap(op + "store error: \n\t", err);
  return decoded;
}

}  // namespace vesk::catalog
