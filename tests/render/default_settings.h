// A test that starts from the default settings and leaves CFG as it found it.
#pragma once

#include <gtest/gtest.h>

#include "settings/config.h"

namespace kirna::render::testing {

class DefaultSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = settings::CFG.snapshot();
    settings::CFG.replace(settings::Settings{});
  }
  void TearDown() override { settings::CFG.replace(saved_); }

 private:
  settings::Settings saved_;
};

}  // namespace kirna::render::testing
