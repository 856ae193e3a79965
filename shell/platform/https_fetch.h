// One https GET into memory, with the server's certificate verified and the transfer bounded in
// time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnu::platform {

struct HttpsFetchLimits {
  long requestSeconds = 30;    // the transfer fails when no data arrives for this long
  long resourceSeconds = 300;  // the whole transfer, redirects included, fails after this long
  // The transfer fails as soon as the body (or its announced length) would pass this; 0: no cap.
  uint64_t maxBodyBytes = 0;
  // When set and raised, the transfer ends within a fraction of a second.
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpsFetchResult {
  bool transferred = false;   // a response arrived; otherwise `error` says why not
  long status = 0;            // the final HTTP status, after redirects
  std::vector<uint8_t> body;  // the final response's body
  std::string error;          // a readable text when nothing arrived
};

// The scheme of `url` in lower case; false when the text does not parse as an absolute URL.
bool urlScheme(const std::string& url, std::string& scheme);

// Fetches `url` with one GET; https only (redirects too). Blocks its caller until the response is
// in, the transfer has failed or it was cancelled.
HttpsFetchResult httpsFetch(const std::string& url, const HttpsFetchLimits& limits);

// For tests only: trust the certificate authorities in this PEM file in place of the system's, so a
// loopback server with a throwaway certificate can be verified. Empty restores the system's.
void setHttpsTrustedAuthoritiesForTesting(const std::string& pemPath);

}  // namespace tarnu::platform
