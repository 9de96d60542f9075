// vesk-sandbox: the substitute remote service for demos, tests and
// development. It prints one line once it listens:
//   vesk-sandbox https=<port> control=<port> ca=<CA file> issuer=<demo business entity GUID>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "sandbox/control.h"
#include "sandbox/demo.h"
#include "sandbox/options.h"
#include "sandbox/server.h"
#include "sandbox/service.h"
#include "sandbox/state.h"
#include "sandbox/tls.h"

namespace {

using namespace vesk::sandbox;

// Prints the text on standard error and returns status as main's exit code: 2 for a bad command
// line, 1 for any failure after parsing.
int Fail(const std::string& text, int status) {
  std::cerr << "vesk-sandbox: " << text << "\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  vesk::Result<Options> o = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  // The usage text follows the parse error so the caller sees both the fault and the accepted
  // options.
  if (!o.ok()) return Fail(o.error().Text() + "\n" + Usage(), 2);
  if (o->help) {
    std::cout << Usage();
    return 0;
  }
  std::error_code ec;
  // create_directories also succeeds when the directory already exists, so only a real failure
  // sets ec.
  std::filesystem::create_directories(o->dir, ec);
  if (ec) return Fail("state directory " + o->dir + ": " + ec.message(), 1);
  const std::string dir = std::filesystem::absolute(o->dir, ec).lexically_normal().string();
  if (ec) return Fail("state directory " + o->dir + ": " + ec.message(), 1);
  vesk::Result<TlsFiles> tls = EnsureCertificates(dir);
  if (!tls.ok()) return Fail(tls.error().Text(), 1);

  Dataset initial = InitialDataset(o->seed);
  // Only catalogs named by --size change, and the optional is tested rather than its number, so an
  // explicit size of 0 is applied; the others keep InitialDataset's size.
  for (Catalog c : kCatalogs) {
    if (o->sizes[Slot(c)]) initial.of(c).size = *o->sizes[Slot(c)];
  }
  State state(std::move(initial));
  Operations operations;
  AddReferenceOperations(operations);
  AddApplicationOperations(operations);
  Service service(state, Credentials{o->login, o->password, o->api_key}, std::move(operations));
  Control control(state);

  Server server;
  // Passing the certificate files makes this listener HTTPS; the port returned is the one bound,
  // which differs from the option when it was 0.
  vesk::Result<uint16_t> https =
      server.Listen(o->port, [&service](const HttpRequest& r) { return service.Handle(r); }, &*tls);
  if (!https.ok()) return Fail(https.error().Text(), 1);
  // The null TLS argument makes the control interface plain HTTP.
  vesk::Result<uint16_t> plain =
      server.Listen(o->control_port, [&control](const HttpRequest& r) { return control.Handle(r); }, nullptr);
  if (!plain.ok()) return Fail(plain.error().Text(), 1);
  std::printf("vesk-sandbox https=%u control=%u ca=%s issuer=%.*s\n", unsigned{*https}, unsigned{*plain},
              tls->ca.c_str(), static_cast<int>(kDemoBusinessEntityGuid.size()), kDemoBusinessEntityGuid.data());
  // Flushed before Run so that a process reading stdout through a pipe gets the ready line at
  // once, not when a buffer fills.
  std::fflush(stdout);
  server.Run();
  return 0;
}
