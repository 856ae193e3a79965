// One https GET on libcurl: peer and host verification stay on, only https is spoken, and the
// request and resource time-outs map to libcurl's low-speed and whole-transfer limits.
#include "platform/https_fetch.h"

#include <mutex>

#include <curl/curl.h>

namespace tarnu::platform {
namespace {

std::mutex authoritiesLock;
std::string trustedAuthorities;  // empty: the system's store

std::string authorities() {
  std::lock_guard<std::mutex> hold(authoritiesLock);
  return trustedAuthorities;
}

bool curlReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

size_t appendBody(char* data, size_t size, size_t count, void* target) {
  auto& body = *static_cast<std::vector<uint8_t>*>(target);
  const size_t bytes = size * count;
  // Running out of memory ends the transfer with a write error instead of throwing through libcurl.
  try {
    body.insert(body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + bytes);
  } catch (...) {
    return 0;
  }
  return bytes;
}

// A redirect starts a new response: only the final one's body is kept.
size_t noteHeader(char* data, size_t size, size_t count, void* target) {
  const size_t bytes = size * count;
  if (bytes >= 5 && std::string(data, 5) == "HTTP/") static_cast<std::vector<uint8_t>*>(target)->clear();
  return bytes;
}

}  // namespace

bool urlScheme(const std::string& url, std::string& scheme) {
  scheme.clear();
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  char* part = nullptr;
  // Any scheme parses, so the caller can tell a wrong scheme from text that is no URL at all.
  const bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
                  curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part;
  if (ok)
    for (const char* c = part; *c; ++c) scheme += (*c >= 'A' && *c <= 'Z') ? char(*c - 'A' + 'a') : *c;
  curl_free(part);
  curl_url_cleanup(parsed);
  return ok;
}

HttpsFetchResult httpsFetch(const std::string& url, const HttpsFetchLimits& limits) {
  HttpsFetchResult result;
  if (!curlReady()) {
    result.error = "the https client could not be started";
    return result;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "the https client could not be started";
    return result;
  }
  char detail[CURL_ERROR_SIZE] = {0};
  const std::string pem = authorities();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!pem.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, pem.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.requestSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.requestSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.resourceSeconds);
  // Nothing of the session is kept: no cookie engine, no shared connection cache.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, noteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.body);

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.transferred = true;
    result.status = status;
  } else {
    result.body.clear();
    result.error = detail[0] ? detail : curl_easy_strerror(code);
  }
  curl_easy_cleanup(curl);
  return result;
}

void setHttpsTrustedAuthoritiesForTesting(const std::string& pemPath) {
  std::lock_guard<std::mutex> hold(authoritiesLock);
  trustedAuthorities = pemPath;
}

}  // namespace tarnu::platform
