// The private scheme serves the UI folder and nothing outside it; the MIME table; the page's
// origin per folder; the UI-folder lookup from a module path.
#include <gtest/gtest.h>

#include <string>

#include "editor/ui_mime_types.h"
#include "editor/ui_origin.h"
#include "editor/ui_paths.h"
#include "editor/ui_root.h"
#include "editor/ui_scheme_resolver.h"

namespace {

const std::string kContents = std::string(TARNU_EDITOR_FIXTURES) + "/Look.vst3/Contents";
const std::string kRoot = kContents + "/Resources/ui";

TEST(UiScheme, ServesFilesInsideTheFolder) {
  struct Case {
    const char* url;
    const char* file;  // relative to the root
    const char* mime;
  };
  const Case cases[] = {
      {"tarnu-ui://bundle-0123456789abcdef/", "index.html", "text/html"},
      {"tarnu-ui://bundle-0123456789abcdef", "index.html", "text/html"},
      {"tarnu-ui://any-host/index.html", "index.html", "text/html"},
      {"tarnu-ui://h/index.html?v=2#top", "index.html", "text/html"},
      {"tarnu-ui://h/app.JS", "app.JS", "text/javascript"},
      {"tarnu-ui://h/blob.bin", "blob.bin", "application/octet-stream"},
      {"tarnu-ui://h/sub/a%20b.css", "sub/a b.css", "text/css"},
      {"tarnu-ui://h/sub/../index.html", "index.html", "text/html"},
      {"tarnu-ui://h//./sub//a%20b.css", "sub/a b.css", "text/css"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const tarnu::UiSchemeResponse r = tarnu::resolveUiRequest(kRoot, c.url);
    ASSERT_TRUE(r.served);
    EXPECT_EQ(r.filePath, kRoot + "/" + c.file);
    EXPECT_EQ(r.mimeType, c.mime);
    EXPECT_EQ(r.textEncoding, "utf-8");
  }
  // Whole contents, binary bytes included.
  EXPECT_EQ(tarnu::resolveUiRequest(kRoot, "tarnu-ui://h/blob.bin").bytes,
            std::string("\x00\x01\x02", 3));
}

TEST(UiScheme, RefusesEverythingElseAsFileDoesNotExist) {
  const char* urls[] = {
      "tarnu-ui://h/missing.html",
      "tarnu-ui://h/sub",                    // a folder
      "tarnu-ui://h/sub/",                   // a folder
      "tarnu-ui://h/../ui2/secret.txt",      // sibling whose name starts with the root's
      "tarnu-ui://h/%2E%2E/ui2/secret.txt",  // the same, escaped
      "tarnu-ui://h/..%2F..%2Fx86_64-linux/Look.so",
      "tarnu-ui://h/../../../../../../../../etc/passwd",
      "tarnu-ui://h/index.html%00.png",  // NUL would name another file than the type says
      "tarnu-ui://h/bad%zzescape",
      "tarnu-ui://h/trailing%2",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    const tarnu::UiSchemeResponse r = tarnu::resolveUiRequest(kRoot, url);
    EXPECT_FALSE(r.served);
    EXPECT_EQ(r.errorCode, tarnu::kUiFileDoesNotExist);
    EXPECT_TRUE(r.bytes.empty());
  }
  EXPECT_EQ(tarnu::kUiFileDoesNotExist, -1100);
  // A root given with "." or ".." in it is standardised before the check.
  EXPECT_TRUE(tarnu::resolveUiRequest(kRoot + "/sub/..", "tarnu-ui://h/").served);
  EXPECT_FALSE(tarnu::resolveUiRequest(kRoot + "/sub/..", "tarnu-ui://h/../ui2/secret.txt").served);
}

TEST(UiScheme, EmptyRootServesNothing) {
  // "" + "/" prefixes every absolute path: an empty root must not open the whole disk.
  EXPECT_FALSE(tarnu::resolveUiRequest("", "tarnu-ui://h" + kRoot + "/index.html").served);
}

TEST(UiPaths, Standardize) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/../c", "/a/c"}, {"/a//b/./c/", "/a/b/c"},
      {"/../..", "/"},       {"/", "/"},
      {"a/../../b", "../b"}, {"./a", "a"},
      {"/a/b/..", "/a"},     {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tarnu::standardizePath(in), out) << in;
  EXPECT_TRUE(tarnu::pathIsInside("/x/ui", "/x/ui"));
  EXPECT_TRUE(tarnu::pathIsInside("/x/ui/a", "/x/ui"));
  EXPECT_FALSE(tarnu::pathIsInside("/x/ui2/a", "/x/ui"));
  EXPECT_FALSE(tarnu::pathIsInside("/x/u", "/x/ui"));
}

TEST(UiMimeTypes, TableByLowerCasedExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.css", "text/css"},
      {"a.gif", "image/gif"},
      {"a.htm", "text/html"},
      {"a.HTML", "text/html"},
      {"a.ico", "image/x-icon"},
      {"a.jpeg", "image/jpeg"},
      {"a.Jpg", "image/jpeg"},
      {"a.js", "text/javascript"},
      {"a.json", "application/json"},
      {"a.map", "application/json"},
      {"a.mjs", "text/javascript"},
      {"a.png", "image/png"},
      {"a.svg", "image/svg+xml"},
      {"a.ttf", "font/ttf"},
      {"a.txt", "text/plain"},
      {"a.wasm", "application/wasm"},
      {"a.woff", "font/woff"},
      {"a.woff2", "font/woff2"},
      {"a.bin", "application/octet-stream"},
      {"noext", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"a.tar.gz", "application/octet-stream"},
      {"a.", "application/octet-stream"},
  };
  for (const auto& [path, mime] : cases) EXPECT_STREQ(tarnu::mimeTypeForPath(path), mime) << path;
}

TEST(UiOrigin, OneFixedHostPerRoot) {
  EXPECT_EQ(tarnu::uiOriginHash(""), tarnu::kUiOriginHashStart);
  EXPECT_EQ(tarnu::uiOriginHash("\xff/ui"), tarnu::kUiOriginHashStart);  // not UTF-8
  // FNV-1a 64 from the standard offset basis: the published vector for "a".
  EXPECT_EQ(tarnu::uiOriginHash("a"), 0xaf63dc4c8601ec8cull);

  const std::string url = tarnu::uiPageUrl("/x/Brisquelle.vst3/Contents/Resources/ui");
  EXPECT_EQ(url, tarnu::uiPageUrl("/x/Brisquelle.vst3/Contents/Resources/ui"));
  EXPECT_NE(url, tarnu::uiPageUrl("/y/Brisquelle.vst3/Contents/Resources/ui"));
  ASSERT_EQ(url.size(), std::string("tarnu-ui://bundle-/index.html").size() + 16);
  EXPECT_EQ(url.compare(0, 18, "tarnu-ui://bundle-"), 0);
  EXPECT_EQ(url.find_first_not_of("0123456789abcdef", 18), 34u);
  EXPECT_EQ(url.substr(34), "/index.html");
  EXPECT_EQ(tarnu::uiPageUrl(""), "tarnu-ui://bundle-cbf29ce484222325/index.html");
}

TEST(UiRoot, FolderBesideTheModuleBinary) {
  EXPECT_EQ(tarnu::uiRootForImagePath(kContents + "/x86_64-linux/Look.so"), kRoot);
  EXPECT_EQ(tarnu::uiRootForImagePath(kContents + "/x86_64-linux/../x86_64-linux/Look.so"), kRoot);
  EXPECT_EQ(tarnu::uiRootForImagePath(kRoot + "/sub/a b.css"), "");  // no Resources/ui there
  EXPECT_EQ(tarnu::uiRootForImagePath("Look.so"), "");
  EXPECT_EQ(tarnuUiRootForImageAddress(nullptr), "");
  // This test binary sits in no bundle.
  EXPECT_EQ(tarnuUiRootForImageAddress(reinterpret_cast<const void*>(&tarnu::uiRootForImagePath)),
            "");
}

}  // namespace
