#include "gameplay/solo_campaign.h"

namespace kr::gameplay {

// The campaign is not played yet: a destroyed tank changes nothing.
void campaign_tank_destroyed(ServerState&, HostHooks&, ObjectId, bool, ObjectId) {}

}  // namespace kr::gameplay
