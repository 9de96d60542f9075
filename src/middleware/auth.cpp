#include "middleware/auth.h"

namespace vesk::middleware {

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Walk the longer text whole so that neither the position of the first
  // difference nor the key's content shows in the time taken.
  size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

http::Handler GoMiddleware::AUTH(http::Handler next) const {
  return [next = std::move(next), key = admin_key, public_paths = public_paths](http::Request& req,
                                                                                http::Response& res) {
    const bool reads = req.method == "GET" || req.method == "HEAD";
    if (req.path == "/ws" || (reads && public_paths.contains(req.path)) ||
        ConstantTimeEquals(req.Header("Authorization"), key())) {
      next(req, res);
      return;
    }
    res.status = 403;
    res.Set("Content-Type", "text/plain; charset=UTF-8");
    res.body = "unauthorized: wrong admin key";
  };
}

}  // namespace vesk::middleware
