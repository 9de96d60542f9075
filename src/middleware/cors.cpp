/*
 * Builds middleware that marks each non-OPTIONS request readable from any origin and then passes
 * it on, while OPTIONS preflights are answered here with 204, the allowed methods and headers, and
 * an empty body.
 */
#include "middleware/cors.h"

namespace vesk::middleware {

http::Middleware CORS() {
  return [](http::Handler next) -> http::Handler {
    return [next = std::move(next)](http::Request& req, http::Response& res) {
      if (req.method != "OPTIONS") {
        // These headers are set before next runs, so a handler further down can still change them.
        res.Add("Vary", "Origin");
        res.Set("Access-Control-Allow-Origin", "*");
        next(req, res);
        return;
      }
      res.Add("Vary", "Origin");
      res.Add("Vary", "Access-Control-Request-Method");
      res.Add("Vary", "Access-Control-Request-Headers");
      res.Set("Access-Control-Allow-Origin", "*");
      res.Set("Access-Control-Allow-Methods", "GET,PUT,POST,DELETE,OPTIONS,PATCH");
      res.Set("Access-Control-Allow-Headers",
              "Accept,Content-Type,Content-Length,Accept-Encoding,X-CSRF-Token,Authorization");
      res.status = 204;
      res.body.clear();
    };
  };
}

}  // namespace vesk::middleware
