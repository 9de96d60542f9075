// JSON answers written while they are sent: only the piece on its way is held.
#include <string>
#include <utility>

#include "log/log.h"
#include "rest/respond.h"

namespace vesk::rest {
namespace {

// The most of an answer held at once while it is sent; an answer no larger
// goes out whole, as every small answer does.
constexpr std::size_t kPieceBytes = 64 * 1024;

// The pieces after the first, which the handler wrote to decide the answer's
// form; the closing line break ends them as it ends every JSON answer.
class StreamedBody final : public http::BodySource {
 public:
  StreamedBody(std::string first, std::unique_ptr<json::Pieces> rest)
      : first_(std::move(first)), rest_(std::move(rest)) {}

  std::uint64_t size() const override { return kUnknownSize; }

  bool WriteTo(const Write& write) override {
    if (!write(first_)) return false;
    std::string().swap(first_);
    for (;;) {
      Result<std::string_view> piece = rest_->Next(kPieceBytes);
      if (!piece.ok()) {
        log::Error("listing cut short: ", piece.error().Text());
        return false;
      }
      if (piece->empty()) return write("\n");
      if (!write(*piece)) return false;
    }
  }

 private:
  std::string first_;
  std::unique_ptr<json::Pieces> rest_;
};

// The whole text, for the forms that need it whole.
Result<std::string> Whole(std::string text, json::Pieces& pieces) {
  for (;;) {
    Result<std::string_view> piece = pieces.Next(kPieceBytes);
    if (!piece.ok()) return piece.error();
    if (piece->empty()) return text;
    text.append(*piece);
  }
}

}  // namespace

void JSONStreamed(const http::Request& req, http::Response& res, int status,
                  Result<std::unique_ptr<json::Pieces>> pieces) {
  if (!pieces.ok()) return Fail(req, res, pieces.error());
  Result<std::string_view> first = (*pieces)->Next(kPieceBytes);
  if (!first.ok()) return Fail(req, res, first.error());
  std::string head(*first);
  if (head.size() < kPieceBytes || req.HasQueryParam("pretty")) {
    Result<std::string> whole = Whole(std::move(head), **pieces);
    if (!whole.ok()) return Fail(req, res, whole.error());
    return JSONBytesOwned(req, res, status, std::move(*whole));
  }
  res.status = status;
  res.Set("Content-Type", std::string(kJSONType));
  res.body.clear();
  res.source = std::make_unique<StreamedBody>(std::move(head), std::move(pieces).value());
}

}  // namespace vesk::rest
