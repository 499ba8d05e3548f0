$Pref::Server::Name = "Café LAN";
$Pref::Server::Port = 28000;
$pref::Server::BotName0 = "Sarge";
$pref::Server::Bot0 = "Heavy";
$pref::Server::BotTeam0 = 1;
$Server::Status = "running";
