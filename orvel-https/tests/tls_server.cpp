#include "tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace orvel_test {
namespace {

void add_ext(X509* cert, int nid, const char* value) {
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  // The certificate is given as both issuer and subject, because it signs itself.
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TlsServer::TlsServer(const std::filesystem::path& folder, Handler handler)
    : handler_(std::move(handler)), cert_(folder / "cert.pem") {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // X.509 versions count from 0, so 2 means version 3, the one that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from a minute ago, so a slight clock difference does not matter, and for an hour from
  // now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  add_ext(cert, NID_basic_constraints, "critical,CA:TRUE");
  // The client connects to an IP address, and curl's host check needs it here as an IP entry.
  add_ext(cert, NID_subject_alt_name, "IP:127.0.0.1");
  // The signature covers all the fields above, so it has to come after the last of them.
  X509_sign(cert, key, EVP_sha256());
  FILE* f = std::fopen(cert_.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  // The context holds its own references to the certificate and the key, so ours can be released.
  X509_free(cert);
  EVP_PKEY_free(key);
  ctx_ = ctx;

  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
    throw std::runtime_error("the test server could not listen");
  // The address was bound with port 0, which lets the system choose a free port; getsockname tells
  // which one.
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because serve uses the socket and the context from its first round.
  thread_ = std::thread([this] { serve(); });
}

TlsServer::~TlsServer() {
  stop_ = true;
  // The thread uses both the socket and the context, so it must have ended before either is
  // released.
  thread_.join();
  ::close(fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::vector<HttpRequest> TlsServer::requests() {
  std::lock_guard lock(mutex_);
  return seen_;
}

void TlsServer::serve() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // Waits at most 50 ms, so a set stop_ is noticed soon even when no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    int conn = ::accept(fd_, nullptr, nullptr);
    if (conn < 0) continue;
    timeval tv{5, 0};
    ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, conn);
    // Fails when a client rejects the certificate; the connection is then closed and nothing is
    // recorded.
    if (SSL_accept(ssl) == 1) {
      std::string data;
      char buf[4096];
      std::size_t head_end = std::string::npos;
      std::size_t want = 0;
      for (;;) {
        if (head_end == std::string::npos) {
          head_end = data.find("\r\n\r\n");
          if (head_end != std::string::npos) {
            std::string head = lower(data.substr(0, head_end));
            auto at = head.find("content-length:");
            // "content-length:" has 15 characters, and stoul skips the space after it. Without the
            // header the body counts as empty.
            want = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
          }
        }
        // The 4 is the blank line's "\r\n\r\n": a head of 100 bytes with a 7-byte body is complete
        // at 111.
        if (head_end != std::string::npos && data.size() >= head_end + 4 + want) break;
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
      }
      if (head_end != std::string::npos) {
        HttpRequest req;
        std::string head = data.substr(0, head_end);
        std::string line = head.substr(0, head.find("\r\n"));
        req.method = line.substr(0, line.find(' '));
        // In "POST /echo HTTP/1.1" the spaces are at 4 and 10, so 10 - 4 - 1 = 5 characters from 5
        // on give "/echo".
        req.target = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
        std::size_t at = head.find("\r\n");
        while (at != std::string::npos && at < head.size()) {
          std::size_t end = head.find("\r\n", at + 2);
          std::string h =
              head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
          auto colon = h.find(':');
          if (colon != std::string::npos)
            req.headers[lower(h.substr(0, colon))] = h.substr(h.find_first_not_of(' ', colon + 1));
          at = end;
        }
        req.body = data.substr(head_end + 4, want);
        {
          // Recorded before the reply goes out, so a client that has its answer finds its request
          // in the list. The lock ends before the handler runs, so a handler may call requests()
          // itself.
          std::lock_guard lock(mutex_);
          seen_.push_back(req);
        }
        HttpResponse res = handler_(req);
        std::string out =
            "HTTP/1.1 " + std::to_string(res.status) + " X\r\nContent-Type: " + res.content_type +
            "\r\nConnection: close\r\nContent-Length: " + std::to_string(res.body.size()) +
            "\r\n\r\n" + res.body;
        std::size_t done = 0;
        while (done < out.size()) {
          int n = SSL_write(ssl, out.data() + done, static_cast<int>(out.size() - done));
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
        SSL_shutdown(ssl);
      }
    }
    SSL_free(ssl);
    ::close(conn);
  }
}

}  // namespace orvel_test
