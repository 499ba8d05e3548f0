$pref::Player::Name = "René \"Ace\" \c2\x41";
$pref::Video::maxFps = 60;
$pref::Graphics::bloom = 0.7;
$pref::Video::resolution = 800 600 32;
// comment
exec("x.cs");
$PREF::VIDEO::MAXFPS = 75;