// The agent's route table.
#pragma once

#include "service/service_app.h"

namespace kirna::service {

// Registers every route of the agent into `app`, in the table's order.
void add_agent_routes(ServiceApp& app);

}  // namespace kirna::service
