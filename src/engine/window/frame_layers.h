#pragma once

// What a frame draws of the game, one seam each: the scene and renderer
// (world description, game view, scene pass, free-camera view), the effects
// and lights, the HUD, the menu and the garage preview. The later layers
// implement it; until then every operation draws nothing and the engine has
// no menu. Tests record the calls.

namespace kr::engine {

struct FrameLayers {
    virtual ~FrameLayers() = default;
    // (operations are added by the frame drawing)
};

}  // namespace kr::engine
