// The API token and its bootstrap at start.
#include <regex>
#include <set>
#include <string>

#include "settings/config.h"
#include "settings_fixture.h"

namespace kirna::settings {
namespace {

using testing::SettingsDirTest;

// A whole token is 24 characters, each a letter, digit, underscore or hyphen.
const std::regex kTokenShape("^[A-Za-z0-9_-]{24}$");

TEST(NewApiToken, IsTwentyFourUrlSafeCharactersAndFresh) {
  std::set<std::string> seen;
  // Fifty calls that give fifty distinct tokens show each call draws a new value, not a cached
  // one.
  for (int i = 0; i < 50; ++i) {
    const std::string token = new_api_token();
    EXPECT_TRUE(std::regex_match(token, kTokenShape)) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST_F(SettingsDirTest, BootstrapWithoutTokenCreatesAndSavesOne) {
  token_bootstrap();

  const std::string token = CFG.get(&Settings::API_TOKEN);
  EXPECT_TRUE(std::regex_match(token, kTokenShape)) << token;
  EXPECT_NE(read("config.ini").find("\r\napitoken = " + token + "\r\n"), std::string::npos);
}

TEST_F(SettingsDirTest, BootstrapKeepsAnExistingTokenAndWritesNothing) {
  // With a token already in CFG, bootstrap leaves it and saves nothing, so no config.ini appears.
  CFG.set(&Settings::API_TOKEN, std::string("mine"));
  token_bootstrap();
  EXPECT_EQ(CFG.get(&Settings::API_TOKEN), "mine");
  EXPECT_FALSE(exists("config.ini"));
}

TEST_F(SettingsDirTest, BootstrapIgnoresAFailedSave) {
  // Points the app directory at a subdirectory that was never created, so the save fails;
  // bootstrap must swallow that and still keep its new token in CFG.
  set_app_dir(dir_ / "missing");
  EXPECT_NO_THROW(token_bootstrap());
  EXPECT_TRUE(std::regex_match(CFG.get(&Settings::API_TOKEN), kTokenShape));
}

TEST_F(SettingsDirTest, BootstrapWithoutWriteBackKeepsTokenInMemory) {
  token_bootstrap(/*write_back=*/false);
  EXPECT_TRUE(std::regex_match(CFG.get(&Settings::API_TOKEN), kTokenShape));
  EXPECT_FALSE(exists("config.ini"));
}

}  // namespace
}  // namespace kirna::settings
