/*
 * Tests the HTTPS client against a throwaway server on the loopback address, covering certificate
 * checks, the bearer header, the size limit and the refusal of other schemes.
 */
#include "orvel_https/client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tls_server.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps parallel runs apart; leftovers under the same name are removed first.
fs::path temp_folder(const std::string& name) {
  fs::path p = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

TEST(HttpsClient, FetchesFromAServerWhoseCertificateItWasToldToTrust) {
  fs::path dir = temp_folder("orvel-https");
  // Echoes the request body with status 201, except for /big, whose 70000 bytes exceed the default
  // limit of 65536.
  orvel_test::TlsServer server(dir, [](const orvel_test::HttpRequest& r) {
    return orvel_test::HttpResponse{r.target == "/big" ? 200 : 201,
                                    r.target == "/big" ? std::string(70000, 'x') : r.body};
  });
  orvel_https::Options trusted;
  trusted.ca_file = server.certificate().string();
  trusted.bearer = "secret-token";

  auto echoed = orvel_https::post_json(server.origin() + "/echo", "{\"a\":1}", trusted);
  ASSERT_TRUE(echoed) << echoed.error();
  // 201 rather than 200 shows that the status is passed on as received.
  EXPECT_EQ(echoed->status, 201);
  EXPECT_EQ(echoed->body, "{\"a\":1}");
  EXPECT_EQ(server.requests().back().headers["authorization"], "Bearer secret-token");

  // A reply over the limit is refused whole, and the sentence says the limit.
  auto big = orvel_https::get(server.origin() + "/big", trusted);
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().find("64 KiB"), std::string::npos) << big.error();

  // Without being told, the throwaway certificate is not trusted; the
  // failure never carries the token.
  orvel_https::Options plain;
  plain.bearer = "secret-token";
  auto untrusted = orvel_https::get(server.origin() + "/echo", plain);
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().find("secret-token"), std::string::npos);

  fs::remove_all(dir);
}

TEST(HttpsClient, FetchesOnlySecureAddresses) {
  // No server is needed, as the address check comes before any connection. The two https rows fail
  // for want of a host.
  for (const char* url : {"http://127.0.0.1:1/", "file:///etc/passwd", "https://", "https:///x",
                          "ftp://example.org/"}) {
    auto r = orvel_https::get(url, {});
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error(), "Only a secure (https) address can be fetched.");
  }
}

}  // namespace
