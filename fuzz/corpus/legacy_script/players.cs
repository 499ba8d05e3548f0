$playerList::count = 2;
$playerList::name[0] = "Bob";
$PlayerList::Name[1] = "Al";
$solohi::name0 = "x";
$krProgress::reached[1, 2] = 1;
