// The shipped page's own facts: its parameter table is the plug-in's, and its manifest gives the
// build facts the hello reports, with a digest that matches the files it names.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "diagnostics/ui_bundle_facts.h"
#include "platform/sha256.h"
#include "params/parameter_table.h"

namespace {

const std::string kUi = TARNU_UI_FOLDER;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string sha256Hex(const std::string& bytes) {
    std::uint8_t digest[tarnu::platform::kSha256DigestBytes];
    tarnu::platform::sha256(bytes.data(), bytes.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::string member(const std::string& row, const char* key) {
    const std::regex pattern(std::string("\"") + key + "\":(\"[^\"]*\"|[-0-9.e+]+)");
    std::smatch m;
    if (!std::regex_search(row, m, pattern))
        return "<missing>";
    std::string v = m[1];
    return v[0] == '"' ? v.substr(1, v.size() - 2) : v;
}

TEST(UiPage, ParameterTableMatchesThePlugins) {
    std::istringstream lines(readText(kUi + "/params.js"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        if (line.find("{\"path\":") != std::string::npos)
            rows.push_back(line);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(TARNU_PARAM_COUNT));
    for (std::uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
        const tarnu_param_desc& d = TARNU_PARAMS[i];
        SCOPED_TRACE(d.path);
        EXPECT_EQ(member(rows[i], "path"), d.path);
        EXPECT_EQ(member(rows[i], "title"), d.title);
        EXPECT_EQ(member(rows[i], "group"), d.group);
        EXPECT_EQ(member(rows[i], "units"), d.units ? d.units : "");
        EXPECT_EQ(std::stod(member(rows[i], "min")), d.min);
        EXPECT_EQ(std::stod(member(rows[i], "max")), d.max);
        EXPECT_EQ(std::stod(member(rows[i], "step")), d.step);
        EXPECT_EQ(std::stod(member(rows[i], "default")), d.defaultValue);
    }
}

TEST(UiPage, ManifestGivesBuildFactsAndAMatchingDigest) {
    const std::string manifest = readText(kUi + "/manifest.json");
    const tarnu::UiBundleFacts facts = tarnu::uiBundleFactsFromManifest(manifest);
    EXPECT_STRNE(facts.buildTime, "");
    EXPECT_STRNE(facts.sourceRevision, "");

    char names[256];
    tarnu::uiManifestString(manifest, "sha256Files", names, sizeof names);
    std::istringstream list(names);
    std::string bytes;
    int files = 0;
    for (std::string name; list >> name; ++files)
        bytes += readText(kUi + "/" + name);
    EXPECT_EQ(files, 4);
    EXPECT_EQ(facts.sha256, sha256Hex(bytes))
        << "ui/manifest.json: set \"sha256\" to the digest above after changing the page";
}

} // namespace
