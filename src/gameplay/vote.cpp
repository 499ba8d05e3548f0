#include "gameplay/vote.h"

namespace kr::gameplay {

void call_vote(ServerState&, HostHooks&, PlayerId, std::string_view) {}
void cast_vote(ServerState&, HostHooks&, PlayerId, bool) {}
void tally_vote(ServerState&, HostHooks&) {}
void fail_vote(ServerState&, HostHooks&, std::string_view) {}
void handle_map_list_request(ServerState&, HostHooks&, PlayerId) {}

}  // namespace kr::gameplay
