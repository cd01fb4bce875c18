#!/bin/sh
# Runs Learn > Examples: Calculating > Calculating a Number headless, saves the notebook and
# checks the calculated right side against 169 - 5 sin 3.
set -e
program=$1
dir=$2
mkdir -p "$dir"
saved="$dir/help_example_number.vnb"
script="$dir/help_example_number.qs"
rm -f "$saved"
cat > "$script" <<END
menu 183 1
dialog-hit 2
dialog-hit 2
dialog-hit 3
dialog-hit 3
choose-file $saved
menu 129 8
wait 5
END
"$program" --headless --script "$script" > "$dir/help_example_number.out" 2>&1
value=$(sed -n 's/.*~A(13^2-5\*sin(3)=\([-0-9.eE+]*\)).*/\1/p' "$saved")
test -n "$value" || { echo "no calculated conclusion in $saved"; cat "$saved"; exit 1; }
awk -v v="$value" 'BEGIN { e = 169 - 5 * sin(3); d = (v - e) / e; if (d < 0) d = -d;
  if (d > 1e-12) { print "got " v ", expected " e; exit 1 } }'
