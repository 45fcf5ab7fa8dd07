#!/bin/sh
# Runs both programs under valgrind's memcheck on small inputs and fails if
# any process (the runner's children included) reports an error or a leak.
# usage: valgrind.sh VALGRIND MINISH PERMLIST
set -u
valgrind=$1 minish=$2 permlist=$3
supp=$(dirname "$0")/valgrind.supp
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
vg() {
    "$valgrind" --quiet --error-exitcode=99 --leak-check=full \
        --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
        --suppressions="$supp" --log-file="$logs/vg.%p" "$@"
}
fail=0
expect() { # STATUS DESCRIPTION -- the last command's status
    if [ "$3" -ne "$1" ]; then
        echo "FAIL: $2: status $3, expected $1"
        fail=1
    fi
}

long=$(head -c 5000 /dev/zero | tr '\0' a)
printf 'nosuch\n/bin/true\n\nhello world\n%s\n/bin/echo' "$long" | vg "$minish" >/dev/null 2>&1
expect 0 "minish on mixed input" $?
printf '' | vg "$minish" >/dev/null 2>&1
expect 0 "minish at end of input" $?

# Counts of 0 or less touch no array element; the negative extremes among them.
for n in -2147483648 -3 -1 0 1 5 9; do
    vg "$permlist" -n "$n" >/dev/null 2>&1
    expect 0 "permlist -n $n" $?
done
vg "$permlist" -x >/dev/null 2>&1
expect 1 "permlist with a bad option" $?
vg "$permlist" -n 10001 >/dev/null 2>&1
expect 1 "permlist out of range" $?
vg "$permlist" -n 7 >/dev/full 2>&1
expect 1 "permlist on a full disk" $?

for log in "$logs"/vg.*; do
    if [ -s "$log" ]; then
        echo "FAIL: valgrind reported:"
        cat "$log"
        fail=1
    fi
done
runs=$(ls "$logs" | wc -l)
[ "$fail" -eq 0 ] && echo "valgrind memcheck: $runs processes, no errors, no leaks"
exit "$fail"
