#!/bin/busybox sh
# The test machine's first program. The game runs on the first virtual
# console with TERM=linux, as a login there has it, in a session of its own,
# so that the console is its controlling terminal and Ctrl-\ reaches it alone.
# What the test cannot read in the PC's text memory goes to the serial port,
# the kernel's console here: where the console's cursor is, as the console
# itself says (the first bytes of /dev/vcsa1: rows, columns, then the
# cursor's column and row from 0), and the game's exit status.
/bin/busybox --install -s /bin
mount -t devtmpfs dev /dev
export TERM=linux PATH=/bin HOME=/
(while :; do echo "cursor $(head -c 4 /dev/vcsa1 | od -An -tu1)"; sleep 0.2; done) &
setsid -c /bin/quorvantelis <>/dev/tty1 >&0 2>&0
echo "status $?"
# The first program must not end: the test reads the screen, then stops the machine.
while :; do sleep 1000; done
