/*
 * Turns the names in one parsed declaration into the game's own by scanning constant tables from
 * the top. convert_object_fields drives the work: it maps the class first, because the resulting
 * kind selects which field rows apply, then maps each field name and resolves variable values to
 * channels. Names without a row still come through, a class as written and a field in snake case,
 * so an unknown variable is the one input that makes a conversion fail here. The class and field
 * tables are joined by the kind text alone, so a kind renamed in one has to be renamed in the
 * other. The functions share no mutable state and can be called in any order.
 */
#include "import/script_names.h"

#include "platform/ascii.h"

namespace kr::import {

namespace {

// The second column is what map_field_name later compares with the first column of kFieldTable. If
// the two spellings differ by more than letter case, the class still maps, but its fields miss
// their rows and fall back to plain snake case: a TankDef field coastDeccelRate would become
// coast_deccel_rate instead of coast_decel_rate.
constexpr ClassRow kClassTable[] = {
    {"AudioDescription", "SoundDescDef"},
    {"AudioProfile", "SoundDef"},
    {"MusicData", "MusicDef"},
    {"CameraData", "CameraDef"},
    {"MissionMarkerData", "MarkerDef"},
    {"ExplosionData", "ExplosionDef"},
    {"ParticleData", "ParticleDef"},
    {"ParticleEmitterData", "EmitterDef"},
    {"ReticleData", "ReticleDef"},
    {"ProjectileData", "ProjectileDef"},
    {"PowerUpData", "PowerUpDef"},
    {"BoostData", "BoostDef"},
    {"VolcanoData", "VolcanoDef"},
    {"FlagData", "FlagDef"},
    {"TankAIData", "TankAiDef"},
    {"TankData", "TankDef"},
    {"TankCameraData", "TankCameraDef"},
    {"TankFxData", "TankFxDef"},
    {"TankMiscData", "TankMiscDef"},
    {"SimObject", "Level"},
    {"SimGroup", "Group"},
    {"ScriptObject", "Info"},
    {"MissionArea", "MissionArea"},
    {"Sky", "Sky"},
    {"Sun", "Sun"},
    {"TerrainBlock", "Terrain"},
    {"SpawnSphere", "SpawnPoint"},
    {"TSStatic", "Prop"},
    {"PowerUp", "PowerUp"},
    {"Boost", "Boost"},
    {"Volcano", "Volcano"},
    {"Flag", "Flag"},
};

// Grouped by kind in class-table order, Group last.
constexpr FieldRow kFieldTable[] = {
    // SoundDescDef (7)
    {"SoundDescDef", "channel", "type"},
    {"SoundDescDef", "volume", ""},
    {"SoundDescDef", "is_looping", ""},
    {"SoundDescDef", "is_3d", "is3D"},
    {"SoundDescDef", "reference_distance", ""},
    {"SoundDescDef", "max_distance", ""},
    {"SoundDescDef", "is_streaming", ""},
    // SoundDef (3)
    {"SoundDef", "file", "fileName"},
    {"SoundDef", "description", ""},
    {"SoundDef", "preload", ""},
    // MusicDef (11)
    {"MusicDef", "num_moods", ""},
    {"MusicDef", "k1", ""},
    {"MusicDef", "k2", ""},
    {"MusicDef", "k3", ""},
    {"MusicDef", "smooth1", ""},
    {"MusicDef", "smooth2", ""},
    {"MusicDef", "smooth3", ""},
    {"MusicDef", "mood_smooth", ""},
    {"MusicDef", "mood_scale", ""},
    {"MusicDef", "mood1", ""},
    {"MusicDef", "sequences1", ""},
    // CameraDef (1)
    {"CameraDef", "mode", ""},
    // MarkerDef (2)
    {"MarkerDef", "category", ""},
    {"MarkerDef", "shape", "shapeFile"},
    // ExplosionDef (5)
    {"ExplosionDef", "start_size", "startScale"},
    {"ExplosionDef", "end_size", "endScale"},
    {"ExplosionDef", "duration_ms", "durationScale"},
    {"ExplosionDef", "resource", ""},
    {"ExplosionDef", "sound", ""},
    // ParticleDef (13)
    {"ParticleDef", "texture", "textureName"},
    {"ParticleDef", "drag_coefficient", ""},
    {"ParticleDef", "gravity_coefficient", ""},
    {"ParticleDef", "inherit_velocity", "inheritedVelFactor"},
    {"ParticleDef", "constant_acceleration", ""},
    {"ParticleDef", "lifetime_ms", ""},
    {"ParticleDef", "lifetime_variance_ms", ""},
    {"ParticleDef", "inverse_alpha", "useInvAlpha"},
    {"ParticleDef", "spin_random_min", ""},
    {"ParticleDef", "spin_random_max", ""},
    {"ParticleDef", "colors", ""},
    {"ParticleDef", "sizes", ""},
    {"ParticleDef", "times", ""},
    // EmitterDef (11)
    {"EmitterDef", "ejection_period_ms", ""},
    {"EmitterDef", "period_variance_ms", ""},
    {"EmitterDef", "ejection_velocity", ""},
    {"EmitterDef", "velocity_variance", ""},
    {"EmitterDef", "ejection_offset", ""},
    {"EmitterDef", "theta_min", ""},
    {"EmitterDef", "theta_max", ""},
    {"EmitterDef", "phi_reference_vel", ""},
    {"EmitterDef", "phi_variance", ""},
    {"EmitterDef", "override_advances", ""},
    {"EmitterDef", "particles", ""},
    // ReticleDef (18)
    {"ReticleDef", "image", "bmp"},
    {"ReticleDef", "size", ""},
    {"ReticleDef", "start_time", ""},
    {"ReticleDef", "time_step", ""},
    {"ReticleDef", "tick_count", ""},
    {"ReticleDef", "spacing_exponent", ""},
    {"ReticleDef", "smooth_near", ""},
    {"ReticleDef", "smooth_far", ""},
    {"ReticleDef", "smooth_exponent", ""},
    {"ReticleDef", "animate", "doAnim"},
    {"ReticleDef", "anim_image", "animBmp"},
    {"ReticleDef", "anim_time", ""},
    {"ReticleDef", "anim_size", ""},
    {"ReticleDef", "show_spot", "doSpot"},
    {"ReticleDef", "spot_image", "spotBmp"},
    {"ReticleDef", "spot_size_near", ""},
    {"ReticleDef", "spot_size_far", ""},
    {"ReticleDef", "ring_image", "ringBmp"},
    // ProjectileDef (41)
    {"ProjectileDef", "velocity", ""},
    {"ProjectileDef", "inherit_velocity", ""},
    {"ProjectileDef", "bounces", "numBounce"},
    {"ProjectileDef", "blast_radius", "splashArea"},
    {"ProjectileDef", "rounds", "count"},
    {"ProjectileDef", "keep_previous_weapon", "saveOldCartridge"},
    {"ProjectileDef", "can_be_kept", "canSave"},
    {"ProjectileDef", "reload_ms", "reloadTime"},
    {"ProjectileDef", "volley_delay_ms", "burstDelay"},
    {"ProjectileDef", "volley_size", "burstCount"},
    {"ProjectileDef", "sync_ms", "synchTime"},
    {"ProjectileDef", "sync_lead_ms", "synchBefore"},
    {"ProjectileDef", "damage", ""},
    {"ProjectileDef", "gravity_scale", ""},
    {"ProjectileDef", "sprite_scale", "sizeScale"},
    {"ProjectileDef", "resource", ""},
    {"ProjectileDef", "tank_explosion", ""},
    {"ProjectileDef", "own_tank_explosion", ""},
    {"ProjectileDef", "bounce_explosion", ""},
    {"ProjectileDef", "other_explosion", ""},
    {"ProjectileDef", "reticle", ""},
    {"ProjectileDef", "bounce_factor", ""},
    {"ProjectileDef", "emitter", ""},
    {"ProjectileDef", "max_rotation", ""},
    {"ProjectileDef", "pellet_count", ""},
    {"ProjectileDef", "spread_angle", ""},
    {"ProjectileDef", "spread_exponent", ""},
    {"ProjectileDef", "spread_ring", ""},
    {"ProjectileDef", "spread_jitter", ""},
    {"ProjectileDef", "spread_inner", ""},
    {"ProjectileDef", "trail_length", ""},
    {"ProjectileDef", "launch_pitch_min", ""},
    {"ProjectileDef", "launch_pitch_max", ""},
    {"ProjectileDef", "launch_range_min", ""},
    {"ProjectileDef", "launch_range_max", ""},
    {"ProjectileDef", "max_life_ms", "maxLife"},
    {"ProjectileDef", "fire_sound", ""},
    {"ProjectileDef", "display_shape", ""},
    {"ProjectileDef", "exhaust_glow", ""},
    {"ProjectileDef", "exhaust_glow_size", ""},
    {"ProjectileDef", "exhaust_offset", ""},
    // PowerUpDef (16)
    {"PowerUpDef", "category", ""},
    {"PowerUpDef", "shape", ""},
    {"PowerUpDef", "kind", "type"},
    {"PowerUpDef", "shadow", ""},
    {"PowerUpDef", "shadow_animation", ""},
    {"PowerUpDef", "starts_on", "startOn"},
    {"PowerUpDef", "min_off_ms", "minOff"},
    {"PowerUpDef", "max_off_ms", "maxOff"},
    {"PowerUpDef", "sound", ""},
    {"PowerUpDef", "sound_off", ""},
    {"PowerUpDef", "ai_pickup", ""},
    {"PowerUpDef", "activate_sequence", "userseq1"},
    {"PowerUpDef", "static_shadow", ""},
    {"PowerUpDef", "behavior", "className"},
    {"PowerUpDef", "test_projectile", "pupProjectile"},
    {"PowerUpDef", "test_sound", "pupSound"},
    // BoostDef (19)
    {"BoostDef", "category", ""},
    {"BoostDef", "shape", ""},
    {"BoostDef", "kind", "type"},
    {"BoostDef", "shadow", ""},
    {"BoostDef", "advance_delay_on_enter", ""},
    {"BoostDef", "num_states", ""},
    {"BoostDef", "state_name1", ""},
    {"BoostDef", "velocity1", ""},
    {"BoostDef", "min_duration1", ""},
    {"BoostDef", "state_name2", ""},
    {"BoostDef", "velocity2", ""},
    {"BoostDef", "min_duration2", ""},
    {"BoostDef", "state_name3", ""},
    {"BoostDef", "velocity3", ""},
    {"BoostDef", "min_duration3", ""},
    {"BoostDef", "state_name4", ""},
    {"BoostDef", "velocity4", ""},
    {"BoostDef", "min_duration4", ""},
    {"BoostDef", "sound", ""},
    // VolcanoDef (31)
    {"VolcanoDef", "category", ""},
    {"VolcanoDef", "shadow", ""},
    {"VolcanoDef", "static_shadow", ""},
    {"VolcanoDef", "shape", ""},
    {"VolcanoDef", "num_zones", ""},
    {"VolcanoDef", "min_attack_delay", ""},
    {"VolcanoDef", "max_attack_delay", ""},
    {"VolcanoDef", "min_attack_rocks", ""},
    {"VolcanoDef", "max_attack_rocks", ""},
    {"VolcanoDef", "zone_name1", ""},
    {"VolcanoDef", "zone_weight1", ""},
    {"VolcanoDef", "zone_focus_weight1", ""},
    {"VolcanoDef", "zone_radius1", ""},
    {"VolcanoDef", "zone_name2", ""},
    {"VolcanoDef", "zone_weight2", ""},
    {"VolcanoDef", "zone_focus_weight2", ""},
    {"VolcanoDef", "zone_radius2", ""},
    {"VolcanoDef", "zone_name3", ""},
    {"VolcanoDef", "zone_weight3", ""},
    {"VolcanoDef", "zone_focus_weight3", ""},
    {"VolcanoDef", "zone_radius3", ""},
    {"VolcanoDef", "zone_name4", ""},
    {"VolcanoDef", "zone_weight4", ""},
    {"VolcanoDef", "zone_focus_weight4", ""},
    {"VolcanoDef", "zone_radius4", ""},
    {"VolcanoDef", "zone_name5", ""},
    {"VolcanoDef", "zone_weight5", ""},
    {"VolcanoDef", "zone_focus_weight5", ""},
    {"VolcanoDef", "zone_radius5", ""},
    {"VolcanoDef", "projectile", ""},
    {"VolcanoDef", "sound", ""},
    // FlagDef (18)
    {"FlagDef", "category", ""},
    {"FlagDef", "shape", "shapeFile"},
    {"FlagDef", "bounce_terrain", ""},
    {"FlagDef", "bounce_static", ""},
    {"FlagDef", "friction_terrain", ""},
    {"FlagDef", "unstuck_time", ""},
    {"FlagDef", "unstuck_boost", ""},
    {"FlagDef", "spring_range", ""},
    {"FlagDef", "spring_vel_scale", ""},
    {"FlagDef", "spring_correct_scale1", ""},
    {"FlagDef", "spring_correct_scale2", ""},
    {"FlagDef", "hard_collision_sound", "hardCollSound"},
    {"FlagDef", "hard_collision_speed", "hardCollVel"},
    {"FlagDef", "soft_collision_sound", "softCollSound"},
    {"FlagDef", "soft_collision_speed", "softCollVel"},
    {"FlagDef", "collision_interval_ms", "collISI"},
    {"FlagDef", "snag_sound", "snagFlagSound"},
    {"FlagDef", "no_pickup", ""},
    // TankAiDef (18)
    {"TankAiDef", "home_range", ""},
    {"TankAiDef", "target_range", ""},
    {"TankAiDef", "disengage_range", ""},
    {"TankAiDef", "aim", ""},
    {"TankAiDef", "aim_speed", ""},
    {"TankAiDef", "trigger_happy", ""},
    {"TankAiDef", "long_shot_scale", ""},
    {"TankAiDef", "flee_damage", ""},
    {"TankAiDef", "flee_on_time", ""},
    {"TankAiDef", "flee_off_time", ""},
    {"TankAiDef", "scan_delay", ""},
    {"TankAiDef", "follow", ""},
    {"TankAiDef", "snipe_weight", ""},
    {"TankAiDef", "ram_weight", ""},
    {"TankAiDef", "flank_weight", ""},
    {"TankAiDef", "back_weight", ""},
    {"TankAiDef", "oc_weight", ""},
    {"TankAiDef", "revenge_weight", ""},
    // TankDef (28)
    {"TankDef", "category", ""},
    {"TankDef", "shape", "shapeFile"},
    {"TankDef", "brain_shape", "brainShapeFile"},
    {"TankDef", "camera", ""},
    {"TankDef", "fx", ""},
    {"TankDef", "misc", ""},
    {"TankDef", "turn_rate", ""},
    {"TankDef", "accel_rate", ""},
    {"TankDef", "decel_rate", "deccelRate"},
    {"TankDef", "coast_decel_rate", "coastDeccelRate"},
    {"TankDef", "anti_slide_rate", ""},
    {"TankDef", "max_speed", ""},
    {"TankDef", "turret_pitch_center", "turretVerCenter"},
    {"TankDef", "turret_yaw_range", "turretHorRange"},
    {"TankDef", "turret_pitch_range", "turretVerRange"},
    {"TankDef", "turret_auto_level", ""},
    {"TankDef", "suspension_range", ""},
    {"TankDef", "spring_range_x", ""},
    {"TankDef", "spring_range_y", ""},
    {"TankDef", "spring_vel_scale", ""},
    {"TankDef", "spring_correct_scale1", ""},
    {"TankDef", "spring_correct_scale2", ""},
    {"TankDef", "damage_amount", ""},
    {"TankDef", "damage_scale", ""},
    {"TankDef", "armor_scale", ""},
    {"TankDef", "fire_scale", ""},
    {"TankDef", "default_projectile", ""},
    {"TankDef", "ai", ""},
    // TankCameraDef (9)
    {"TankCameraDef", "cam_focus_dist", ""},
    {"TankCameraDef", "cam_focus_up_dist", ""},
    {"TankCameraDef", "cam_backup_dist", ""},
    {"TankCameraDef", "cam_float_height", ""},
    {"TankCameraDef", "cam_smooth", ""},
    {"TankCameraDef", "cam_smooth_turn", ""},
    {"TankCameraDef", "cam_smooth_up", ""},
    {"TankCameraDef", "cam_fov", ""},
    {"TankCameraDef", "cam_near", ""},
    // TankFxDef (45)
    {"TankFxDef", "corpse_rotate_rate", ""},
    {"TankFxDef", "corpse_shake_time", ""},
    {"TankFxDef", "corpse_shake_speed", ""},
    {"TankFxDef", "corpse_shake_amp", ""},
    {"TankFxDef", "corpse_jump_height", ""},
    {"TankFxDef", "corpse_flip_speed", ""},
    {"TankFxDef", "corpse_smoke_time", ""},
    {"TankFxDef", "corpse_fade_time", ""},
    {"TankFxDef", "corpse_fade_speed", ""},
    {"TankFxDef", "hard_tank_collision_sound", "hardTankCollSound"},
    {"TankFxDef", "hard_tank_collision_speed", "hardTankCollVel"},
    {"TankFxDef", "soft_tank_collision_sound", "softTankCollSound"},
    {"TankFxDef", "soft_tank_collision_speed", "softTankCollVel"},
    {"TankFxDef", "tank_collision_interval_ms", "tankCollISI"},
    {"TankFxDef", "hard_static_collision_sound", "hardStaticCollSound"},
    {"TankFxDef", "hard_static_collision_speed", "hardStaticCollVel"},
    {"TankFxDef", "soft_static_collision_sound", "softStaticCollSound"},
    {"TankFxDef", "soft_static_collision_speed", "softStaticCollVel"},
    {"TankFxDef", "static_collision_interval_ms", "staticCollISI"},
    {"TankFxDef", "hard_ground_collision_sound", "hardGroundCollSound"},
    {"TankFxDef", "hard_ground_collision_speed", "hardGroundCollVel"},
    {"TankFxDef", "soft_ground_collision_sound", "softGroundCollSound"},
    {"TankFxDef", "soft_ground_collision_speed", "softGroundCollVel"},
    {"TankFxDef", "ground_collision_interval_ms", "groundCollISI"},
    {"TankFxDef", "loose_head_sound", ""},
    {"TankFxDef", "fire_sound", ""},
    {"TankFxDef", "dry_fire_sound", ""},
    {"TankFxDef", "engine_knock_sound", ""},
    {"TankFxDef", "engine_knock_start", ""},
    {"TankFxDef", "engine_knock_min", ""},
    {"TankFxDef", "engine_knock_max", ""},
    {"TankFxDef", "engine_sound_a", ""},
    {"TankFxDef", "engine_pitch_a0", ""},
    {"TankFxDef", "engine_pitch_a1", ""},
    {"TankFxDef", "engine_vol_a0", ""},
    {"TankFxDef", "engine_vol_a1", ""},
    {"TankFxDef", "engine_sound_b", ""},
    {"TankFxDef", "engine_pitch_b0", ""},
    {"TankFxDef", "engine_pitch_b1", ""},
    {"TankFxDef", "engine_vol_b0", ""},
    {"TankFxDef", "engine_vol_b1", ""},
    {"TankFxDef", "damage_emitter_start", ""},
    {"TankFxDef", "damage_emitter", ""},
    {"TankFxDef", "damage_emitter_node", ""},
    {"TankFxDef", "brain_projectile", ""},
    // TankMiscDef (6)
    {"TankMiscDef", "boost_ticks", ""},
    {"TankMiscDef", "bounce_static", ""},
    {"TankMiscDef", "bounce_tank", ""},
    {"TankMiscDef", "unstuck_time", ""},
    {"TankMiscDef", "unstuck_boost", ""},
    {"TankMiscDef", "repair_rate", ""},
    // Level (34)
    {"Level", "damage_scale", ""},
    {"Level", "armor_scale", ""},
    {"Level", "fire_scale", ""},
    {"Level", "start_bots", ""},
    {"Level", "max_live_bots", ""},
    {"Level", "max_spawn_bots", ""},
    {"Level", "end_bots", ""},
    {"Level", "min_bot_ticks", ""},
    {"Level", "max_bot_ticks", ""},
    {"Level", "max_mission_ticks", ""},
    {"Level", "quick_shot_time", ""},
    {"Level", "bronze", ""},
    {"Level", "silver", ""},
    {"Level", "gold", ""},
    {"Level", "light", ""},
    {"Level", "medium", ""},
    {"Level", "heavy", ""},
    {"Level", "bronze_pts", ""},
    {"Level", "silver_pts", ""},
    {"Level", "gold_pts", ""},
    {"Level", "boss_pts", ""},
    {"Level", "brain_pts", ""},
    {"Level", "level_type", ""},
    {"Level", "mission", ""},
    {"Level", "mission_briefing", ""},
    {"Level", "goto_level", "gotolevel"},
    {"Level", "add_damage_scale", ""},
    {"Level", "add_armor_scale", ""},
    {"Level", "add_fire_scale", ""},
    {"Level", "add_bronze_pts", ""},
    {"Level", "add_silver_pts", ""},
    {"Level", "add_gold_pts", ""},
    {"Level", "add_boss_pts", ""},
    {"Level", "add_brain_pts", ""},
    // Info (4)
    {"Info", "display_name", "name"},
    {"Info", "desc0", ""},
    {"Info", "desc1", ""},
    {"Info", "desc2", ""},
    // MissionArea (5)
    {"MissionArea", "area", ""},
    {"MissionArea", "flight_ceiling", ""},
    {"MissionArea", "flight_ceiling_range", ""},
    {"MissionArea", "floor", ""},
    {"MissionArea", "locked", ""},
    // Sky (26)
    {"Sky", "position", ""},
    {"Sky", "rotation", ""},
    {"Sky", "scale", ""},
    {"Sky", "material_list", ""},
    {"Sky", "visible_distance", ""},
    {"Sky", "use_sky_textures", ""},
    {"Sky", "render_bottom_texture", ""},
    {"Sky", "sky_solid_color", ""},
    {"Sky", "fog_distance", ""},
    {"Sky", "fog_color", ""},
    {"Sky", "fog_volume1", ""},
    {"Sky", "fog_volume2", ""},
    {"Sky", "fog_volume3", ""},
    {"Sky", "fog_volume_color1", ""},
    {"Sky", "fog_volume_color2", ""},
    {"Sky", "fog_volume_color3", ""},
    {"Sky", "wind_velocity", ""},
    {"Sky", "wind_effect_precipitation", ""},
    {"Sky", "no_render_bans", ""},
    {"Sky", "cloud_height_per0", ""},
    {"Sky", "cloud_height_per1", ""},
    {"Sky", "cloud_height_per2", ""},
    {"Sky", "cloud_speed1", ""},
    {"Sky", "cloud_speed2", ""},
    {"Sky", "cloud_speed3", ""},
    {"Sky", "locked", ""},
    // Sun (7)
    {"Sun", "position", ""},
    {"Sun", "rotation", ""},
    {"Sun", "scale", ""},
    {"Sun", "direction", ""},
    {"Sun", "color", ""},
    {"Sun", "ambient", ""},
    {"Sun", "locked", ""},
    // Terrain (9)
    {"Terrain", "position", ""},
    {"Terrain", "rotation", ""},
    {"Terrain", "scale", ""},
    {"Terrain", "terrain_file", ""},
    {"Terrain", "detail_texture", ""},
    {"Terrain", "square_size", ""},
    {"Terrain", "tile", ""},
    {"Terrain", "block_shift", ""},
    {"Terrain", "locked", ""},
    // SpawnPoint (11)
    {"SpawnPoint", "position", ""},
    {"SpawnPoint", "rotation", ""},
    {"SpawnPoint", "scale", ""},
    {"SpawnPoint", "def", "dataBlock"},
    {"SpawnPoint", "radius", ""},
    {"SpawnPoint", "sphere_weight", ""},
    {"SpawnPoint", "indoor_weight", ""},
    {"SpawnPoint", "outdoor_weight", ""},
    {"SpawnPoint", "lock_count", ""},
    {"SpawnPoint", "homing_count", ""},
    {"SpawnPoint", "locked", ""},
    // Prop (6)
    {"Prop", "position", ""},
    {"Prop", "rotation", ""},
    {"Prop", "scale", ""},
    {"Prop", "shape", "shapeName"},
    {"Prop", "tree_lighting", ""},
    {"Prop", "light_boost", ""},
    // PowerUp (5)
    {"PowerUp", "position", ""},
    {"PowerUp", "rotation", ""},
    {"PowerUp", "scale", ""},
    {"PowerUp", "def", "dataBlock"},
    {"PowerUp", "light_boost", ""},
    // Boost (5)
    {"Boost", "position", ""},
    {"Boost", "rotation", ""},
    {"Boost", "scale", ""},
    {"Boost", "def", "dataBlock"},
    {"Boost", "light_boost", ""},
    // Volcano (5)
    {"Volcano", "position", ""},
    {"Volcano", "rotation", ""},
    {"Volcano", "scale", ""},
    {"Volcano", "def", "dataBlock"},
    {"Volcano", "light_boost", ""},
    // Flag (4)
    {"Flag", "position", ""},
    {"Flag", "rotation", ""},
    {"Flag", "scale", ""},
    {"Flag", "def", "dataBlock"},
    // Group (1)
    {"Group", "music_track", ""},
};

// The variable column holds no "$" because audio_type_name strips the sigils before it compares; a
// row written with one could not match. The channel column views string literals, so a channel
// handed out by the lookup stays valid for the life of the program.
constexpr AudioTypeRow kAudioTypes[] = {
    {"guiaudiotype", "gui"},         {"simaudiotype", "sim"},         {"musicaudiotype", "music"},
    {"defaultaudiotype", "default"}, {"messageaudiotype", "message"},
};

// Whether `field` is the row's source field. A row without `from` matches the
// key with its underscores skipped, compared without building that text.
bool matches_source_field(const FieldRow& row, std::string_view field) {
    // A renaming row answers to its source name alone, not to its key. For the SoundDef row file,
    // "fileName" matches here and "file" does not; "file" still ends up as the key file, through
    // the snake-case fallback in map_field_name.
    if (!row.from.empty()) {
        return equals_ignore_ascii_case(row.from, field);
    }
    // Counts the characters of `field` matched so far. It moves separately from the walk over the
    // key, since the key's underscores have no counterpart in the field. For max_speed against
    // "maxSpeed" it goes from 0 to 8, while the key has 9 characters.
    std::size_t i = 0;
    for (const char c : row.key) {
        // Underscores are skipped in the key but not in the field. A field already written as
        // "max_speed" therefore fails when its "_" meets the key's "s", and the snake-case
        // fallback then returns it unchanged, which is the same key.
        if (c == '_') {
            continue;
        }
        // The length test has to come first: a field shorter than the key, such as "max" against
        // max_speed, would otherwise be read past its end. Only the field's letter is lowered, so
        // keys in the table must be written in lower case; a capital in a key without `from` would
        // make its row impossible to match.
        if (i == field.size() || to_ascii_lower(field[i]) != c) {
            return false;
        }
        ++i;
    }
    // The key is used up, so the field must be too. Without this test the key damage would also
    // accept "damageScale", whose first 6 of 11 characters agree with it.
    return i == field.size();
}

}  // namespace

// The three accessors hand out views of the constant arrays without copying. The arrays have
// static storage, so a caller may keep a span for as long as it likes, and its length follows the
// table when rows are added.
std::span<const ClassRow> class_table() {
    return kClassTable;
}
// The rows come in the same order in which map_field_name tries them, so a walk over this span
// that stops at the first match agrees with the lookup.
std::span<const FieldRow> field_table() {
    return kFieldTable;
}
std::span<const AudioTypeRow> audio_type_table() {
    return kAudioTypes;
}

// Spells out the name that matches_source_field tests for, so the two must change together. For a
// row without `from` the result is all lower case, because the key holds no trace of the source's
// capitals: max_speed gives "maxspeed", not "maxSpeed". Compare it with the case ignored.
std::string source_field(const FieldRow& row) {
    if (!row.from.empty()) {
        return std::string(row.from);
    }
    std::string out;
    for (const char c : row.key) {
        if (c != '_') {
            out += c;
        }
    }
    return out;
}

// The result takes the table's spelling whatever the case of the input: "tankdata" gives
// "TankDef". A class that already bears a kind's name, such as "SoundDef", has no row as a source
// class and comes back as it is, yet map_field_name still finds the field rows of that kind.
std::string map_class_name(std::string_view class_name) {
    for (const ClassRow& row : kClassTable) {
        // Folding the case here lets a script write a class name in any mix of capitals. The
        // source names in the table are distinct even with case ignored, so the order of the rows
        // does not affect the result today; a repeated name would be decided by the earlier row.
        if (equals_ignore_ascii_case(row.source_class, class_name)) {
            return std::string(row.kind);
        }
    }
    return std::string(class_name);
}

// The kind is part of the lookup because one source name can mean different keys: "type" becomes
// channel in a SoundDescDef but kind in a PowerUpDef or a BoostDef. Passing the source class name
// instead of the mapped kind would miss the rows wherever the two differ.
std::string map_field_name(std::string_view kind, std::string_view field) {
    for (const FieldRow& row : kFieldTable) {
        // The kind is compared with case ignored because map_class_name returns an unlisted class
        // as the script spelled it; "sounddef" must still reach the SoundDef rows. Testing the
        // kind first also spares the field comparison for rows of other kinds.
        if (equals_ignore_ascii_case(row.kind, kind) && matches_source_field(row, field)) {
            return std::string(row.key);
        }
    }
    // The fallback depends on the capitals as written, while the rows do not. That is why rows
    // with an empty `from` are still needed: "maxspeed" in a TankDef finds max_speed through its
    // row, but would stay "maxspeed" here. The rows also cover names this rule splits differently,
    // such as is3D, whose key is is_3d.
    return snake_case_key(field);
}

// Makes one pass over the bytes, deciding each underscore from the current character and the one
// before it. Bytes outside A to Z are copied as they are, so non-ASCII text passes through intact,
// and an empty name gives an empty key.
std::string snake_case_key(std::string_view name) {
    std::string out;
    // Half the length is enough for the underscores, since each one needs a lower-case letter or
    // digit followed by a capital and such pairs cannot overlap. "aB" is the tight case: 2
    // characters reserve 3 and become "a_b".
    out.reserve(name.size() + name.size() / 2);
    // The starting value is neither a letter nor a digit, so a leading capital gets no underscore:
    // "Sky" gives "sky", not "_sky".
    char previous = '\0';
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            // An underscore or a capital before the current one adds nothing, so "Max_Speed" gives
            // "max_speed" without a doubled underscore, and a run of capitals stays together.
            if ((previous >= 'a' && previous <= 'z') || is_ascii_digit(previous)) {
                out += '_';
            }
            out += to_ascii_lower(c);
        } else {
            out += c;
        }
        // Keeps the character as read, not as lowered. With the lowered form, each capital in a
        // run would seem to follow a small letter, and collISI would come out as coll_i_s_i
        // instead of coll_isi.
        previous = c;
    }
    return out;
}

// The sigil is optional here: "GuiAudioType" and "$GuiAudioType" both give "gui". A local variable
// keeps its "%" and so matches no row. The returned view points into the table, not into
// `variable`, and may outlive the argument.
std::optional<std::string_view> audio_type_name(std::string_view variable) {
    const std::size_t first = variable.find_first_not_of('$');
    // Covers an empty name and one made up of "$" alone. It must stay ahead of the substr call,
    // which throws std::out_of_range when given npos as its start.
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = variable.substr(first);
    for (const AudioTypeRow& row : kAudioTypes) {
        if (equals_ignore_ascii_case(row.variable, rest)) {
            return row.channel;
        }
    }
    return std::nullopt;
}

// For a class AudioDescription with the field type set to the variable $GuiAudioType, the result
// is the kind SoundDescDef with one field, channel, holding "gui". An empty field list is valid
// and gives the mapped kind with no fields.
Result<MappedFields> convert_object_fields(std::string_view class_name,
                                           const std::vector<ConvertedField>& fields) {
    // The kind is worked out once, before the loop, since each field lookup below needs it. From
    // here on `class_name` serves only the error text.
    MappedFields mapped{map_class_name(class_name), {}};
    mapped.fields.reserve(fields.size());
    for (const ConvertedField& field : fields) {
        std::string value;
        // The flag decides, not the look of the text: a plain value that happens to read
        // "$GuiAudioType" is copied as it stands. A flagged value is looked up as an audio type
        // whatever field or kind it belongs to.
        if (field.is_variable) {
            const std::optional<std::string_view> channel = audio_type_name(field.value);
            if (!channel) {
                // The first unsupported variable ends the conversion, and the fields gathered so
                // far are dropped with `mapped`. The message uses the source class and field, not
                // the mapped ones, so that it can be found in the script: "AudioDescription.type:
                // the variable $Foo is not supported".
                return err(std::string(class_name) + "." + field.name + ": the variable " +
                           field.value + " is not supported");
            }
            value = *channel;
        } else {
            value = field.value;
        }
        // Nothing is merged or checked for repeats, so two source names that map to one key give
        // two entries: "type" and "kind" in a PowerUpData both arrive as kind, in input order. The
        // index is passed on untouched, and moving `value` is fine because each turn of the loop
        // starts with a new string.
        mapped.fields.push_back(
            {map_field_name(mapped.kind, field.name), field.index, std::move(value)});
    }
    return mapped;
}

}  // namespace kr::import
