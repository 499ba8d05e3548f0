#pragma once

// The aiming reticle: the predicted path, impact spot and blast ring of the
// local tank's next shot.
namespace kr::game {}  // namespace kr::game
