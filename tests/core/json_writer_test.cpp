// The JSON writer: commas, keys and values in nested documents, and text others wrote.
#include "core/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/json_text.h"

namespace {

using tarnu::JsonWriter;

TEST(JsonWriter, PlacesCommasThroughNestedObjectsAndArrays) {
  std::string text;
  JsonWriter w(text);
  w.beginObject();
  w.key("a").integer(-7);
  w.key("b").beginArray().boolean(true).null().number(0.5).beginObject().endObject();
  w.beginArray().endArray().endArray();
  w.key("c").beginObject().key("d").string("x").key("e").number(NAN).endObject();
  w.key("f").json(R"({"g":[1,2]})");
  w.key("h").boolean(false);
  w.endObject();
  EXPECT_EQ(
      text,
      R"({"a":-7,"b":[true,null,0.5,{},[]],"c":{"d":"x","e":null},"f":{"g":[1,2]},"h":false})");
}

TEST(JsonWriter, QuotesKeysAndStringsAsTheTextHelpersDo) {
  const char raw[] = "q\"\\\n\x01";
  std::string expected = "[{";
  tarnu::jsonAppendQuoted(expected, raw);
  expected += ':';
  tarnu::jsonAppendQuoted(expected, raw);
  expected += "},";
  tarnu::jsonAppendQuoted(expected, "a\0b", 3);
  expected += ']';

  std::string text;
  JsonWriter(text)
      .beginArray()
      .beginObject()
      .key(raw)
      .string(raw)
      .endObject()
      .string(std::string_view("a\0b", 3))
      .endArray();
  EXPECT_EQ(text, expected);
  EXPECT_NE(text.find("\\u0000"), std::string::npos);
}

TEST(JsonWriter, AppendsToTextOthersWrote) {
  // A new writer adds no comma of its own: a document appended to any text stays as written.
  std::string text = "<";
  JsonWriter(text).beginObject().key("a").integer(1).endObject();
  EXPECT_EQ(text, R"(<{"a":1})");

  // A continuing writer follows members already there; values written straight into the text
  // take their commas from valueText().
  text = R"({"type":"t")";
  JsonWriter w = JsonWriter::continuing(text);
  w.key("list").beginArray();
  for (int i = 0; i < 3; ++i) tarnu::jsonAppendNumber(w.valueText(), i);
  w.endArray();
  tarnu::jsonAppendQuoted(w.key("raw").valueText(), "r");
  w.key("last").string(std::string("s")).endObject();
  EXPECT_EQ(text, R"({"type":"t","list":[0,1,2],"raw":"r","last":"s"})");
}

}  // namespace
