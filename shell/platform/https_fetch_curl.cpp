// One https GET on libcurl: peer and host verification stay on, only https is spoken, and the
// request and resource time-outs map to libcurl's low-speed and whole-transfer limits.
#include "platform/https_fetch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <strings.h>

#include <curl/curl.h>

namespace tarnu::platform {
namespace {

std::mutex authoritiesLock;
std::string trustedAuthorities;  // empty: the system's store

std::string authorities() {
  std::lock_guard<std::mutex> hold(authoritiesLock);
  return trustedAuthorities;
}

// A transfer cancelled during a name lookup leaves libcurl's resolver thread to finish the lookup
// on its own (CURLOPT_QUICK_EXIT), instead of waiting for it. That thread runs libcurl's code after
// our module may have been unloaded, so libcurl is kept loaded for the life of the process.
void keepCurlLoaded() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&curl_easy_init), &info) != 0 && info.dli_fname != nullptr)
    ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool curlReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    keepCurlLoaded();
    ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return ready;
}

// Where the body goes while it arrives, and the cap it must stay under.
struct BodySink {
  std::vector<uint8_t>* body;
  uint64_t cap;  // 0: none
  bool overCap = false;
};

bool passesCap(BodySink& sink, uint64_t size) {
  if (sink.cap != 0 && size > sink.cap) sink.overCap = true;
  return !sink.overCap;
}

size_t appendBody(char* data, size_t size, size_t count, void* target) {
  auto& sink = *static_cast<BodySink*>(target);
  const size_t bytes = size * count;
  if (!passesCap(sink, uint64_t{sink.body->size()} + bytes)) return 0;  // ends the transfer
  // Running out of memory ends the transfer with a write error instead of throwing through libcurl.
  try {
    sink.body->insert(sink.body->end(), reinterpret_cast<uint8_t*>(data),
                      reinterpret_cast<uint8_t*>(data) + bytes);
  } catch (...) {
    return 0;
  }
  return bytes;
}

// A redirect starts a new response: only the final one's body is kept. An announced length over
// the cap ends the transfer before any of the body is taken.
size_t noteHeader(char* data, size_t size, size_t count, void* target) {
  auto& sink = *static_cast<BodySink*>(target);
  const size_t bytes = size * count;
  if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) sink.body->clear();
  static const char kLength[] = "content-length:";
  constexpr size_t kLengthSize = sizeof kLength - 1;
  if (bytes > kLengthSize && ::strncasecmp(data, kLength, kLengthSize) == 0) {
    // Header lines are not NUL-terminated; the digits are read from a bounded copy.
    char digits[32] = {0};
    const size_t n = std::min(bytes - kLengthSize, sizeof digits - 1);
    std::memcpy(digits, data + kLengthSize, n);
    if (!passesCap(sink, std::strtoull(digits, nullptr, 10))) return 0;
  }
  return bytes;
}

// Drives one transfer on a multi handle, so a raised cancel flag is seen within one poll period.
CURLcode performCancellable(CURL* curl, const std::atomic<bool>* cancel, bool& cancelled) {
  cancelled = false;
  if (!cancel) return curl_easy_perform(curl);
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_OUT_OF_MEMORY;
  }
  CURLcode result = CURLE_OK;
  int running = 1;
  while (running) {
    if (cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running && curl_multi_poll(multi, nullptr, 0, 50, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  if (!cancelled && result == CURLE_OK) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
      if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
        result = message->data.result;
  }
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace

bool urlScheme(const std::string& url, std::string& scheme) {
  scheme.clear();
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  char* part = nullptr;
  // Any scheme parses, so the caller can tell a wrong scheme from text that is no URL at all.
  const bool ok =
      curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part;
  if (ok)
    for (const char* c = part; *c; ++c)
      scheme += (*c >= 'A' && *c <= 'Z') ? char(*c - 'A' + 'a') : *c;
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
#if LIBCURL_VERSION_NUM >= 0x075700
  // Ending a transfer does not wait for a name lookup still running (it can take many seconds).
  curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  BodySink sink{&result.body, limits.maxBodyBytes};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, noteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);

  bool cancelled = false;
  const CURLcode code = performCancellable(curl, limits.cancel, cancelled);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.transferred = true;
    result.status = status;
  } else {
    result.body.clear();
    result.body.shrink_to_fit();
    if (cancelled)
      result.error = "the transfer was cancelled";
    else if (sink.overCap)
      result.error =
          "the response is larger than " + std::to_string(limits.maxBodyBytes) + " bytes";
    else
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
