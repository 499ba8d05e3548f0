// banned players
BanList::addAbsolute("1234", "IP:192.0.2.7:28000", 1700000000);
  BanList::addAbsolute( 77 ,IP:[2001:db8:0:0:0:0:0:1%eth0]:1 , -20 );
BanList::addAbsolute("5", "myhost:+80", +42);
BanList::addAbsolute("1234", "ip:192.0.2.7", 1);
BanList::addAbsolute("x", "[::ffff:10.0.0.1]", 2, 3);
