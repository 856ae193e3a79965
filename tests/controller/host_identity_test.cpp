// The host's name as the controller keeps it, and the validator kind it names.
#include <gtest/gtest.h>

#include <string>

#include "controller/host_identity.h"
#include "controller_rig.h"

namespace {

using namespace controller_test;
using tarnu::ValidatorHost;

// A host whose name arrives as raw UTF-16 units, as IHostApplication gives it.
class Utf16Host : public tarnu::host::HostApplication {
 public:
  explicit Utf16Host(std::u16string units, tresult answer = kResultOk)
      : name16(std::move(units)), result(answer) {}
  tresult PLUGIN_API getName(String128 out) SMTG_OVERRIDE {
    // Fills the whole String128: "Ardour" gives six units and 122 zeros. A name of 128 units or
    // more would leave no terminator, so a reader has to stop at the array's end by itself.
    for (std::size_t i = 0; i < 128; ++i)
      out[i] = i < name16.size() ? static_cast<TChar>(name16[i]) : 0;
    return result;
  }

 private:
  std::u16string name16;
  tresult result;
};

// The search order carries meaning: "clap-validator" also contains "validator", so the clap rows
// must be tried before the plain one, and "sauvalidation" matches through the "auval" inside it.
// Reordering the lookup would change these kinds.
TEST(ControllerHostIdentity, ClassifiesValidatorsBySubstring) {
  struct Case {
    const char* name;
    ValidatorHost kind;
  };
  const Case cases[] = {
      {"pluginval 1.0.3", ValidatorHost::Pluginval},
      {"Pluginval", ValidatorHost::Pluginval},
      {"PLUGINVAL", ValidatorHost::None},  // case-sensitive
      {"sauvalidation", ValidatorHost::Auval},
      {"auval pluginval", ValidatorHost::Pluginval},  // first row wins
      {"clap-validator", ValidatorHost::ClapValidator},
      {"clap_validator 0.3", ValidatorHost::ClapValidator},
      {"VST3 Validator", ValidatorHost::SteinbergValidator},
      {"validator", ValidatorHost::SteinbergValidator},
      {"Tarnu Probe Harness", ValidatorHost::TarnuProbe},
      {"tarnu-probe", ValidatorHost::TarnuProbe},
      {"Ardour", ValidatorHost::None},
      {"", ValidatorHost::None},
  };
  for (const Case& c : cases) EXPECT_EQ(tarnu::classifyValidatorHost(c.name), c.kind) << c.name;
  EXPECT_EQ(tarnu::classifyValidatorHost(nullptr), ValidatorHost::None);
}

// A surrogate pair joins into one code point before encoding: D83C DFB5 becomes U+1F3B5 and takes
// four bytes. A surrogate without its partner becomes U+FFFD, three bytes, and the unit after it
// is still converted.
TEST(ControllerHostIdentity, ConvertsToWholeUtf8Characters) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  // Some expected strings are split because a hex escape takes in every hex digit that follows:
  // "\xBC" written directly before "dio" would swallow the "d".
  const Case cases[] = {
      {u"Ardour", "Ardour"},
      {u"Bitwig Stüdio",
       "Bitwig St\xC3\xBC"
       "dio"},
      {u"\u97F3\u697D", "\xE9\x9F\xB3\xE6\xA5\xBD"},
      {u"A\U0001F3B5B",
       "A\xF0\x9F\x8E\xB5"
       "B"},                                               // surrogate pair
      {std::u16string(u"x\xD800y", 3), "x\xEF\xBF\xBDy"},  // lone high surrogate
      {std::u16string(u"\xDC00", 1), "\xEF\xBF\xBD"},      // lone low surrogate
  };
  for (const Case& c : cases) {
    char out[128];
    tarnu::hostNameToUtf8(c.in.data(), c.in.size(), out);
    EXPECT_EQ(std::string(out), c.out);
  }
}

TEST(ControllerHostIdentity, LongNamesKeep126BytesWithoutSplittingACharacter) {
  char out[128];
  const std::u16string ascii(200, u'a');
  tarnu::hostNameToUtf8(ascii.data(), 128, out);
  EXPECT_EQ(std::string(out), std::string(126, 'a'));

  // 125 ASCII bytes leave room for no 2-byte character: it is left out whole.
  std::u16string mixed(125, u'b');
  // The first of these two-byte characters would end at byte 127, one past the limit of 126, so
  // the output stays at 125.
  mixed += u"\u00E9\u00E9";
  tarnu::hostNameToUtf8(mixed.data(), mixed.size(), out);
  EXPECT_EQ(std::string(out), std::string(125, 'b'));

  // A name filling all 128 units without a terminator is read no further.
  std::u16string emoji;
  // 64 pairs make exactly 128 units. 31 characters take 124 bytes, and the next would end at 128,
  // past 126.
  for (int i = 0; i < 64; ++i) emoji += u"\U0001F3B5";
  tarnu::hostNameToUtf8(emoji.data(), 128, out);
  EXPECT_EQ(std::string(out).size(), 124u);  // 31 whole 4-byte characters
}

TEST(ControllerHostIdentity, InitializeCapturesTheNameAndKind) {
  Rig rig("pluginval 1.0");
  rig.open();
  EXPECT_STREQ(rig.ctl->currentHostFacts().hostName, "pluginval 1.0");
  EXPECT_EQ(rig.ctl->currentHostFacts().validatorHost,
            static_cast<uint8_t>(ValidatorHost::Pluginval));
  // IHostApplication offers a name but no version or path, so initialize has nothing to put in
  // these two.
  EXPECT_STREQ(rig.ctl->currentHostFacts().hostVersion, "");
  EXPECT_STREQ(rig.ctl->currentHostFacts().hostPath, "");
}

TEST(ControllerHostIdentity, NonAsciiHostNameStaysValidUtf8) {
  Utf16Host host(u"Tarnu \u30D7\u30ED\u30FC\u30D6 \U0001F3B5");
  auto ctl = owned(new tarnu::TarnuController);
  ASSERT_EQ(ctl->initialize(static_cast<IHostApplication*>(&host)), kResultOk);
  EXPECT_STREQ(ctl->currentHostFacts().hostName,
               "Tarnu \xE3\x83\x97\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x96 \xF0\x9F\x8E\xB5");
  EXPECT_EQ(ctl->currentHostFacts().validatorHost, static_cast<uint8_t>(ValidatorHost::TarnuProbe));
  ctl->terminate();
}

TEST(ControllerHostIdentity, MissingNameLeavesItEmptyAndInitializeSucceeds) {
  // This host writes "pluginval" into the buffer and then returns kResultFalse. The controller
  // must go by the result: taking the buffer anyway would report a validator.
  Utf16Host failing(u"pluginval", kResultFalse);
  auto ctl = owned(new tarnu::TarnuController);
  ASSERT_EQ(ctl->initialize(static_cast<IHostApplication*>(&failing)), kResultOk);
  EXPECT_STREQ(ctl->currentHostFacts().hostName, "");
  EXPECT_EQ(ctl->currentHostFacts().validatorHost, 0);
  ctl->terminate();

  auto bare = owned(new tarnu::TarnuController);
  // A null context is accepted too, and the full parameter list is still built.
  ASSERT_EQ(bare->initialize(nullptr), kResultOk);
  EXPECT_STREQ(bare->currentHostFacts().hostName, "");
  EXPECT_EQ(bare->getParameterCount(), 26);
  bare->terminate();
}

}  // namespace
