$pref::Foo::barBaz = -;
$pref::A::::B = 1;
$ pref::x = 2147483648;
$pref::y = "open \x4
$pref::z = ;;;
$pref::w = 3e ;
