// One https GET into memory, with the server's certificate verified and the transfer bounded in time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnu::platform {

struct HttpsFetchLimits {
  long requestSeconds = 30;    // the transfer fails when no data arrives for this long
  long resourceSeconds = 300;  // the whole transfer, redirects included, fails after this long
};

struct HttpsFetchResult {
  bool transferred = false;   // a response arrived; otherwise `error` says why not
  long status = 0;            // the final HTTP status, after redirects
  std::vector<uint8_t> body;  // the final response's body
  std::string error;          // a readable text when nothing arrived
};

// The scheme of `url` in lower case; false when the text does not parse as an absolute URL.
bool urlScheme(const std::string& url, std::string& scheme);

// Fetches `url` with one GET; https only (redirects too). Blocks its caller until the response is in
// or the transfer has failed.
HttpsFetchResult httpsFetch(const std::string& url, const HttpsFetchLimits& limits);

// For tests only: trust the certificate authorities in this PEM file in place of the system's, so a
// loopback server with a throwaway certificate can be verified. Empty restores the system's.
void setHttpsTrustedAuthoritiesForTesting(const std::string& pemPath);

}  // namespace tarnu::platform
