// A throwaway HTTPS server on the loopback address for tests: its own
// self-signed certificate for 127.0.0.1 (written to a PEM file the client
// is told to trust), one thread answering requests one at a time through a
// handler, one request per connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvel_test {

struct HttpRequest {
  std::string method;
  std::string target;                          // path and query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

class TlsServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // Makes a certificate in `folder` (cert.pem) and starts serving.
  TlsServer(const std::filesystem::path& folder, Handler handler);
  ~TlsServer();

  std::uint16_t port() const { return port_; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& certificate() const { return cert_; }
  // Every request served so far, in order.
  std::vector<HttpRequest> requests();

 private:
  void serve();
  Handler handler_;
  std::filesystem::path cert_;
  void* ctx_ = nullptr;  // SSL_CTX
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<HttpRequest> seen_;
  std::thread thread_;
};

}  // namespace orvel_test
