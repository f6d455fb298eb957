// Hostile JSON through the real HTTP layer: values nested past the reader's
// limit in the fields each endpoint writes as text, integer job ids beyond
// 64 bits, and job ids past their length bound.
#include <string>
#include <vector>

#include "jobs_fixture.h"
#include "service/jobs_api_fields.h"
#include "text/json_reader.h"

namespace kirna::testing {
namespace {

using nlohmann::json;

// `depth` arrays, one inside the other.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class JsonLimits : public AgentFixture {
 protected:
  Answer post_as(const std::string& path, const std::string& body, bool with_token) const {
    auto client = make_client(with_token);
    return answer(client->Post(path, body, "application/json"));
  }
};

struct DeepFieldCase {
  const char* name;
  const char* path;
  bool needs_token;
  std::string body_before;  // the fields before the nested one, ending in its key
};
void PrintTo(const DeepFieldCase& c, std::ostream* os) { *os << c.name; }

class DeepField : public JsonLimits, public ::testing::WithParamInterface<DeepFieldCase> {};

// Each body would print if the nested value were read: it must get the
// endpoint's reply to a body that is not JSON, and the server goes on.
TEST_P(DeepField, IsABodyThatIsNotJson) {
  const DeepFieldCase& c = GetParam();
  const Answer not_json = post_as(c.path, "{", c.needs_token);
  ASSERT_NE(not_json.status, 0) << not_json.text;

  // About 120 KB, as sent in the report: 60,000 levels.
  const Answer deep = post_as(c.path, "{" + c.body_before + nested(60000) + "}", c.needs_token);
  EXPECT_EQ(deep.status, not_json.status) << deep.text;
  EXPECT_EQ(deep.body, not_json.body) << deep.text;

  // One level past the limit counts the same; the enclosing object is the first.
  const Answer just_over = post_as(c.path, "{" + c.body_before + nested(text::kMaxJsonDepth) + "}", c.needs_token);
  EXPECT_EQ(just_over.body, not_json.body) << just_over.text;

  EXPECT_TRUE(documents().empty());
  EXPECT_EQ(service::JOBS.size(), 0u);
  EXPECT_EQ(get("/health").status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DeepField,
    ::testing::Values(
        DeepFieldCase{"PrintContent", "/print", true, R"("job_id":"J","type":"kitchen","content":)"},
        DeepFieldCase{"PrintJobId", "/print", true, R"("content":"x","job_id":)"},
        DeepFieldCase{"PrintType", "/print", true, R"("content":"x","type":)"},
        DeepFieldCase{"PrintBytesDocTitle", "/print-bytes", false,
                      R"("printer_name":"Kasir-Q","bytes_b64":"QUJD","doc_title":)"},
        DeepFieldCase{"PrintRawNoInvoice", "/print-raw", false,
                      R"("type":"struk","printer_name":"Kasir-Q","items":[],"noinvoice":)"},
        DeepFieldCase{"PrintSuratJalanNoBukti", "/print-surat-jalan", false,
                      R"("printer_name":"Invoice-Q","items":[],"nobukti":)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JsonLimits, ContentNestedToTheLimitIsPrintedAsItsText) {
  const std::string content = nested(text::kMaxJsonDepth - 1);  // plus the body object: at the limit
  const Answer a = post_as("/print", R"({"job_id":"J","type":"kitchen","content":)" + content + "}", true);
  ASSERT_EQ(a.status, 200) << a.text;
  EXPECT_EQ(a.body["status"], "SUCCESS");
  ASSERT_EQ(documents().size(), 1u);
  EXPECT_NE(documents()[0].bytes.find(std::string(64, '[')), std::string::npos);
}

// Two ids a double cannot tell apart are two jobs, each answered, recorded
// and named by its exact digits.
TEST_F(JsonLimits, JobIdsBeyondSixtyFourBitsStayDistinct) {
  const std::vector<std::string> ids = {"99999999999999999999", "100000000000000000000", "-99999999999999999999"};
  for (const std::string& id : ids) {
    const Answer a = post_as("/print", R"({"content":"x","job_id":)" + id + "}", true);
    ASSERT_EQ(a.status, 200) << a.text;
    EXPECT_EQ(a.body["job_id"], id);
    EXPECT_EQ(a.body["status"], "SUCCESS");
    EXPECT_FALSE(a.body.contains("duplicate")) << a.text;
  }
  ASSERT_EQ(documents().size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(documents()[i].name, "Kirna receipt " + ids[i]);
  for (const std::string& id : ids) EXPECT_EQ(get("/jobs/" + id).body["status"], "SUCCESS") << id;

  // The exact id still catches a resend.
  const Answer again = post_as("/print", R"({"content":"x","job_id":99999999999999999999})", true);
  EXPECT_EQ(again.body["duplicate"], true) << again.text;
  EXPECT_EQ(documents().size(), ids.size());
}

TEST_F(JsonLimits, JobIdLengthIsBoundedInBytesOfItsText) {
  const std::string longest(service::MAX_JOB_ID_BYTES, 'j');
  Answer a = post("/print", json{{"content", "x"}, {"job_id", longest}});
  ASSERT_EQ(a.status, 200) << a.text;
  EXPECT_EQ(get("/jobs/" + longest).body["status"], "SUCCESS");

  const json refused = {{"ok", false},
                        {"error", {{"code", "INVALID_REQUEST"}, {"message", "job_id terlalu panjang (maks. 256 byte)"}}}};
  std::string accented;  // 129 two-byte characters: 258 bytes
  for (std::size_t i = 0; i < service::MAX_JOB_ID_BYTES / 2 + 1; ++i) accented += "\xC3\xA9";
  const std::vector<json> too_long = {
      std::string(service::MAX_JOB_ID_BYTES + 1, 'j'),
      std::string(1 << 20, 'j'),  // the report's 1 MB id
      accented,
      json::array({longest}),  // its field text is longer than the text inside
  };
  for (const json& id : too_long) {
    a = post("/print", json{{"content", "x"}, {"job_id", id}, {"force_print", true}});
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, refused) << a.text.substr(0, 200);
  }
  EXPECT_EQ(documents().size(), 1u);
  EXPECT_EQ(service::JOBS.size(), 1u);
}

// The type is kept in every record too, so it has the same kind of bound.
TEST_F(JsonLimits, TypeLengthIsBoundedInBytes) {
  Answer a = post("/print", json{{"content", "x"}, {"job_id", "T-1"}, {"type", std::string(service::MAX_TYPE_BYTES, 't')}});
  ASSERT_EQ(a.status, 200) << a.text;
  a = post("/print", json{{"content", "x"}, {"job_id", "T-2"}, {"type", std::string(1 << 20, 't')}});
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.body, (json{{"ok", false},
                          {"error", {{"code", "INVALID_REQUEST"}, {"message", "type terlalu panjang (maks. 256 byte)"}}}}))
      << a.text.substr(0, 200);
  EXPECT_EQ(documents().size(), 1u);
  EXPECT_EQ(get("/jobs/T-2").status, 404);
}

}  // namespace
}  // namespace kirna::testing
