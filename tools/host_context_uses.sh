#!/usr/bin/env bash
# Counts the function declarations in the engine's headers that take the
# whole host (a HostContext& parameter, const or not): the functions whose
# signature does not say which of the host's parts they touch. A declaration
# over several lines counts once. With -v it lists them as FILE:LINE: NAME.
# usage: host_context_uses.sh [-v]
set -euo pipefail
verbose=0
if [[ ${1:-} == -v ]]; then
    verbose=1
elif [[ $# -gt 0 ]]; then
    echo "usage: $0 [-v]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Each header is read whole with its comments blanked (line breaks kept, so
# that line numbers stay right) and cut into statements at ; { and }; a
# statement that names a function and has HostContext& among its parameters
# is one declaration. Type aliases and member pointers are not declarations.
list=$(find src/engine -name '*.h' -print0 | sort -z | xargs -0 perl -0777 -ne '
    my $file = $ARGV;
    my $text = $_;
    $text =~ s{/\*.*?\*/}{ my $c = $&; $c =~ s/[^\n]/ /g; $c }gse;
    $text =~ s{//[^\n]*}{}g;
    my $pos = 0;
    for my $part (split /([;{}])/, $text) {
        my $start = $pos;
        $pos += length $part;
        next unless $part =~ /\bHostContext\s*&/;
        next if $part =~ /^\s*(using|typedef)\b/;
        next if $part =~ /\(\s*\*/;
        next unless $part =~ /(~?\w+)\s*\(/;
        my $name = $1;
        my $lead = substr($text, 0, $start) . ($part =~ /^(\s*)/ ? $1 : "");
        my $line = ($lead =~ tr/\n//) + 1;
        print "$file:$line: $name\n";
    }
')
if ((verbose)) && [[ -n $list ]]; then
    printf '%s\n' "$list"
fi
if [[ -n $list ]]; then
    printf '%s\n' "$list" | wc -l
else
    echo 0
fi
