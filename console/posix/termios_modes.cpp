#include "console/posix/termios_modes.h"

#include <unistd.h>

#include <initializer_list>

namespace console {

termios ConsoleModes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);           // keys are read, not shown
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHONL);         // not even Enter
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);         // key by key, not line by line
  modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);         // Ctrl-V and Ctrl-O are keys too
  modes.c_lflag |= ISIG;                                   // the interrupt key raises SIGINT
  modes.c_lflag |= NOFLSH;                                 // ...without throwing away output being drawn
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);   // Ctrl-S and Ctrl-Q are keys
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);          // Enter stays 13
  modes.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);  // and Ctrl-J stays 10
  modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);         // all eight bits of a byte
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | PARMRK);
  modes.c_iflag |= BRKINT;  // a break on the line interrupts as the key does
  // Output processing stays on (tab and delay settings are the user's), but
  // carriage return and line feed reach the terminal as they are: the
  // renderer moves the cursor with them.
  // Nothing else may rewrite a byte on its way out either.
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);   // no carriage return added to a line feed
  modes.c_oflag &= ~static_cast<tcflag_t>(OCRNL);   // carriage return not made a line feed
  modes.c_oflag &= ~static_cast<tcflag_t>(ONOCR);   // carriage return sent in column 1 too
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLRET);  // a line feed does not count as a carriage return
  modes.c_oflag &= ~static_cast<tcflag_t>(OFILL);   // delays, where the tty makes them, as time, not fill bytes
#ifdef OLCUC
  modes.c_oflag &= ~static_cast<tcflag_t>(OLCUC);  // lower case not made upper (escape sequences and glyphs have it)
#endif
#ifdef ONOEOT
  modes.c_oflag &= ~static_cast<tcflag_t>(ONOEOT);  // Ctrl-D not dropped
#endif
  modes.c_cc[VINTR] = 0x1c;  // Ctrl-\ stands in for Ctrl-Break; Ctrl-C is an ordinary key
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  modes.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

bool AreConsoleModes(const termios& modes) {
  const termios ours = ConsoleModes(modes);
  for (int c : {VINTR, VQUIT, VSUSP, VMIN, VTIME})
    if (ours.c_cc[c] != modes.c_cc[c]) return false;
  return ours.c_iflag == modes.c_iflag && ours.c_oflag == modes.c_oflag && ours.c_lflag == modes.c_lflag;
}

}  // namespace console
