// The headless agent's start: AgentPort comes from config.ini as any 64-bit
// number, and one outside the TCP range must not be narrowed to some other
// port that then gets bound.
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "service/headless_agent.h"
#include "service/service_app.h"
#include "service/window_hook.h"

namespace kirna::service {
namespace {

TEST(HeadlessAgentStart, APortOutsideTheTcpRangeIsReportedNotBound) {
  const std::int64_t ports[] = {0, -1, 65536, 4294975074 /* 2^32 + 7778 */, std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max()};
  for (const std::int64_t port : ports) {
    std::ostringstream out;
    {
      ServiceApp app;
      HeadlessAgent agent(app, out);
      EXPECT_FALSE(agent.start(port)) << port;
    }
    set_gui_instance(nullptr);
    EXPECT_NE(out.str().find("❌ Port " + std::to_string(port) + " tidak bisa dipakai"), std::string::npos)
        << out.str();
  }
}

}  // namespace
}  // namespace kirna::service
